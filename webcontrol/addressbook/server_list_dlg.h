#pragma once
// The address book: the servers of the viewer's profile in a list, added, edited and deleted
// here and written back on OK. OK also hands the selected server's address and account to
// the opener, which connects to it.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "server_book.h"

namespace plat {
class Profile;
}

namespace okarin {

class CServerListDlg : public plat::Dialog {
public:
    CServerListDlg(plat::Profile& profile, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;

    // Filled by OK from the selected row; empty without one.
    std::string chosenAddress;
    std::string chosenUserName;
    std::string chosenPassword;

private:
    void OnAdd();
    void OnEdit();
    void OnDelete();
    int SelectedRow() const;
    void ShowRow(int row);

    plat::Profile& profile_;
    // Parallel to the rows of the list.
    std::vector<ServerEntry> entries_;
};

}  // namespace okarin
