#pragma once
// The mail tab of the alarm pages: whether the camera mails its picture on an alarm, the
// SMTP server, the sender and the recipients. It edits the camera's job itself; the hosting
// page's OK writes the controls into it (StoreToJob).
#include <string>

#include "lib/alerts/mail_alert_job.h"
#include "server/setup/alert_tab_dlg.h"

class CMailAlertDlg : public CAlertTabDlg {
public:
    explicit CMailAlertDlg(plat::Wnd* parent = nullptr);
    ~CMailAlertDlg() override;

    // The camera's job; set before the dialog is created.
    void SetJob(CMailAlertJob* job) { job_ = job; }
    // Enabled with server, sender and the listed recipients when the box is set and none of
    // them is empty; else disabled with no recipients (server and sender kept).
    void StoreToJob() override;
    void LoadFromJob() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    void FillFromJob();
    void OnAdd();
    void OnRemove();

    CMailAlertJob* job_ = nullptr;
    int enabled_ = 0;
    std::string server_;
    std::string sender_;
};
