#pragma once
// Edits one entry of the address book: address, label, user name and the password typed
// twice. The opener fills the members before running it and reads them after IDOK.
#include <string>

#include "platform/ui/dialog.h"

namespace okarin {

class CServerEntryDlg : public plat::Dialog {
public:
    explicit CServerEntryDlg(plat::Wnd* parent = nullptr);

    void DoDataExchange(plat::DataExchange& dx) override;
    void OnOK() override;

    std::string address;
    std::string label;
    std::string userName;
    std::string password;
    std::string passwordAgain;
};

}  // namespace okarin
