#pragma once
// The pager tab of the alarm pages: whether the camera pages people, the modem it uses and
// the pagers it calls in order, each a number with two codes.
#include <string>

#include "lib/alerts/pager_alert_job.h"
#include "server/setup/modem_alert_dlg.h"

class CPagerAlertDlg : public CModemEntriesDlg<CPagerAlertJob, &PagerEntry::number> {
public:
    explicit CPagerAlertDlg(plat::Wnd* parent = nullptr);
    ~CPagerAlertDlg() override;

    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    void OnAdd() override;
    void ClearEdits() override;

private:
    std::string number_;
    std::string firstCode_;
    std::string secondCode_;
};
