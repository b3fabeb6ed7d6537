/*
 * Edits one address book entry. DoDataExchange moves the five strings between the members and
 * their edit fields, and OK closes the dialog only when both password fields are equal.
 */
#include "server_entry_dlg.h"

#include "platform/ui/ddx.h"
#include "platform/ui/message_box.h"
#include "resources/ids/okarin_playback_book.h"

namespace okarin {

using namespace okarin_ids;

CServerEntryDlg::CServerEntryDlg(plat::Wnd* parent) : plat::Dialog(IDD_SERVER_ENTRY, parent) {}

void CServerEntryDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_BOOK_ADDRESS, address);
    plat::DDX_Text(dx, IDC_BOOK_LABEL, label);
    plat::DDX_Text(dx, IDC_BOOK_USER, userName);
    plat::DDX_Text(dx, IDC_BOOK_PASSWORD, password);
    plat::DDX_Text(dx, IDC_BOOK_PASSWORD_AGAIN, passwordAgain);
}

void CServerEntryDlg::OnOK() {
    if (!UpdateData(true)) return;
    // Compared as typed after UpdateData, so two empty fields pass; a mismatch shows an error and
    // keeps the dialog open.
    if (password != passwordAgain) {
        plat::MessageBox(this, "Password doesn't match", "Error", plat::MB_OK);
        return;
    }
    EndDialog(plat::IDOK);
}

}  // namespace okarin
