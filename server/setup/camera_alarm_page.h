#pragma once
// The alarm page of the camera setup sheet: one camera's alarm fields and, in tabs, its
// recorder's storage settings, its pager, voice call, alarm notice and mail jobs, and the
// recorder of voice messages. Everything is written into the camera on OK only.
#include "server/setup/alarm_actions.h"
#include "server/setup/alarm_notify_dlg.h"
#include "server/setup/mail_alert_dlg.h"
#include "server/setup/pager_alert_dlg.h"
#include "server/setup/record_storage_dlg.h"
#include "server/setup/voice_clip_dlg.h"
#include "server/setup/voice_dial_alarm_dlg.h"
#include "platform/ui/property_sheet.h"

class CCamera;

class CAlarmSetupPage : public plat::PropertyPage {
public:
    CAlarmSetupPage();
    ~CAlarmSetupPage() override;

    // Handed over by the sheet before the page is shown.
    void SetCamera(CCamera* camera) { camera_ = camera; }
    const CAlarmFields& Fields() const { return fields_; }
    CRecordStorageDlg& StorageTab() { return storage_; }
    CPagerAlertDlg& PagerTab() { return pager_; }
    CVoiceDialAlarmDlg& VoiceDialTab() { return voiceDial_; }
    CVoiceClipDlg& VoiceClipTab() { return voiceClip_; }
    CAlarmNotifyDlg& NoticeTab() { return notice_; }
    CMailAlertDlg& MailTab() { return mail_; }
    int TabCount() const { return tabs_.Count(); }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override { fields_.DoDataExchange(dx); }
    // Checks the page and the storage tab (the range message shown, the storage tab brought
    // forward when it holds the value): the sheet asks every page before any page commits.
    bool OnKillActive() override;
    // Checks as above, then writes the alarm fields and the tabs into the camera; false
    // (nothing written) when a value is out of range.
    bool OnApply() override;

private:
    CCamera* camera_ = nullptr;
    CAlarmFields fields_;
    CRecordStorageDlg storage_;
    CPagerAlertDlg pager_;
    CVoiceDialAlarmDlg voiceDial_;
    CAlarmNotifyDlg notice_;
    CVoiceClipDlg voiceClip_;
    CMailAlertDlg mail_;
    CAlertTabs tabs_;
};
