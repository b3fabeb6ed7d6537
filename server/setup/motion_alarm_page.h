#pragma once
// The motion alarm page of the recording and alarm sheet: camera by camera, the regions of the
// camera's alarm motion detector, its alarm fields and, in tabs, its pager, voice call, alarm
// notice and mail jobs and the recorder of voice messages.
#include "server/setup/alarm_actions.h"
#include "server/setup/alarm_notify_dlg.h"
#include "server/setup/camera_region_page.h"
#include "server/setup/mail_alert_dlg.h"
#include "server/setup/pager_alert_dlg.h"
#include "server/setup/voice_clip_dlg.h"
#include "server/setup/voice_dial_alarm_dlg.h"

class CAlrmSetUpPage : public CCameraRegionPage {
public:
    CAlrmSetUpPage();
    ~CAlrmSetUpPage() override;

    const CAlarmFields& Fields() const { return fields_; }
    CPagerAlertDlg& PagerTab() { return pager_; }
    CVoiceDialAlarmDlg& VoiceDialTab() { return voiceDial_; }
    CVoiceClipDlg& VoiceClipTab() { return voiceClip_; }
    CAlarmNotifyDlg& NoticeTab() { return notice_; }
    CMailAlertDlg& MailTab() { return mail_; }
    int TabCount() const { return tabs_.Count(); }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    void LoadCamera(CCamera& camera) override;
    void CommitCamera(CCamera& camera) override;

private:
    CAlarmFields fields_;
    CPagerAlertDlg pager_;
    CVoiceDialAlarmDlg voiceDial_;
    CAlarmNotifyDlg notice_;
    CVoiceClipDlg voiceClip_;
    CMailAlertDlg mail_;
    CAlertTabs tabs_;
};
