/*
 * Implements the pager tab on CModemEntriesDlg: each entry is a number with two codes, and the
 * list shows the number. The exchange checks each edit for dialling characters and then the length
 * of the whole dial string. OnAdd adds an entry only when that passes and all three edits are
 * filled.
 */
#include "server/setup/pager_alert_dlg.h"

#include "platform/modem/dial_string.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/setup/checked_format.h"

CPagerAlertDlg::CPagerAlertDlg(plat::Wnd* parent)
    : CModemEntriesDlg(IDD_PAGER_ALERT, parent,
                       {IDC_PAGER_ENABLE, IDC_PAGER_MODEM, IDC_PAGER_ENTRIES, IDC_PAGER_ADD, IDC_PAGER_DELETE,
                        IDC_PAGER_UP, IDC_PAGER_DOWN},
                       {IDC_PAGER_NUMBER, IDC_PAGER_FIRST_CODE, IDC_PAGER_SECOND_CODE}) {}

CPagerAlertDlg::~CPagerAlertDlg() = default;

void CPagerAlertDlg::DoDataExchange(plat::DataExchange& dx) {
    CModemAlertDlg::DoDataExchange(dx);
    plat::DDX_Text(dx, IDC_PAGER_NUMBER, number_);
    DDV_DialCharacters(dx, number_);
    plat::DDX_Text(dx, IDC_PAGER_FIRST_CODE, firstCode_);
    DDV_DialCharacters(dx, firstCode_);
    plat::DDX_Text(dx, IDC_PAGER_SECOND_CODE, secondCode_);
    DDV_DialCharacters(dx, secondCode_);
    // The pauses and the "#" take their share of what the modem dials.
    if (!dx.failed() && dx.saving() && !CPagerAlertJob::CanDial({number_, firstCode_, secondCode_}))
        dx.Fail(FormatChecked(plat::LoadResString(IDS_PAGER_DIAL_TOO_LONG),
                              {static_cast<int>(plat::kMaxDialString - CPagerAlertJob::DialString({}).size())},
                              "At most %d characters in all."));
}

void CPagerAlertDlg::OnAdd() {
    // A failed exchange or any empty edit adds nothing; a number already listed is refused by
    // AddEntry.
    if (!UpdateData(true) || number_.empty() || firstCode_.empty() || secondCode_.empty()) return;
    AddEntry({number_, firstCode_, secondCode_});
}

void CPagerAlertDlg::ClearEdits() {
    number_.clear();
    firstCode_.clear();
    secondCode_.clear();
    // The edits are cleared directly as well, because clearing the members alone does not reach
    // the controls without an exchange.
    for (int id : {IDC_PAGER_NUMBER, IDC_PAGER_FIRST_CODE, IDC_PAGER_SECOND_CODE}) SetDlgItemText(id, "");
}
