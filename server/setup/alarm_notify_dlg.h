#pragma once
// The alarm notice tab of the alarm pages: whether the camera sends notices, and the
// computers it sends them to, in order, with the tries for each. It edits a copy of the
// camera's job; the hosting page's OK writes the copy back (StoreToJob).
#include <list>
#include <string>

#include "lib/alerts/alarm_notify_job.h"
#include "server/setup/alert_tab_dlg.h"

class CAlarmNotifyDlg : public CAlertTabDlg {
public:
    explicit CAlarmNotifyDlg(plat::Wnd* parent = nullptr);
    ~CAlarmNotifyDlg() override;

    // The camera's job; set before the dialog is created.
    void SetJob(CAlarmNotifyJob* job) { job_ = job; }
    // Enabled with the listed hosts in list order, or disabled and emptied when the box is
    // clear or no host is listed.
    void StoreToJob() override;
    void LoadFromJob() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    void FillFromJob();
    void OnAdd();
    void OnDelete();

    CAlarmNotifyJob* job_ = nullptr;
    int enabled_ = 0;
    std::string host_;
    int attempts_ = 0;
    // The edited copy of the job's hosts; each list entry points at its host here.
    std::list<NoticeHost> copy_;
};
