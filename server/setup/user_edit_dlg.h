#pragma once
// Adds or changes one account: name (fixed when changing), password typed twice, and the
// two rights. The opener reads password and flags after IDOK.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CUserEditDlg : public plat::Dialog {
public:
    explicit CUserEditDlg(plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void OnOK() override;

    int m_nFlags = 0;
    std::string m_strPassword;
    int m_bEditMode = 0;
    std::string m_strName;
    // Names of the other accounts, which a new account may not take.
    std::vector<std::string> m_takenNames;

private:
    int remoteSetting_ = 0;
    int remoteView_ = 0;
    std::string password_;
    std::string confirmation_;
};
