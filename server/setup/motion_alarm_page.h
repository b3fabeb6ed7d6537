#pragma once
// The motion alarm page of the recording and alarm sheet: camera by camera, the regions of the
// camera's alarm motion detector, its alarm fields and, in tabs, its alarm notice and mail
// jobs. A camera is committed when another camera is chosen and on OK; a value out of range
// keeps the page on its camera.
#include "server/setup/alarm_actions.h"
#include "server/setup/alarm_notify_dlg.h"
#include "server/setup/mail_alert_dlg.h"
#include "server/setup/region_edit_page.h"

class CCamera;
class CChannelBank;

class CAlrmSetUpPage : public CRegionEditPage {
public:
    CAlrmSetUpPage();
    ~CAlrmSetUpPage() override;

    // Handed over by the sheet before the page is shown.
    void SetChannelSet(CChannelBank* bank) { bank_ = bank; }
    CCamera* CurrentCamera() const { return camera_; }
    const CAlarmFields& Fields() const { return fields_; }
    CAlarmNotifyDlg& NoticeTab() { return notice_; }
    CMailAlertDlg& MailTab() { return mail_; }
    int TabCount() const { return tabs_.Count(); }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void OnOK() override;

    // Writes the page into the current camera; false (nothing written) when a field is out
    // of range.
    bool StoreCamera();

private:
    void TakeCamera(int index);

    CChannelBank* bank_ = nullptr;
    CCamera* camera_ = nullptr;
    int cameraIndex_ = 0;
    CAlarmFields fields_;
    CAlarmNotifyDlg notice_;
    CMailAlertDlg mail_;
    CAlertTabs tabs_;
};
