/*
 * Implements the DDX_ exchange and DDV_ check functions on top of Dialog's control accessors. Each
 * DDX_ call first returns if an earlier call has failed. It then records its control id, so a DDV_
 * check that follows can focus that control through Fail. DDV_ checks act only when saving, on the
 * value the preceding DDX_ call has just stored.
 */
#include "platform/ui/ddx.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <charconv>
#include <cstdio>

#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace plat {

void DataExchange::Fail(const std::string& message) {
    // Only the first failure shows a message; every later call sees failed() and returns early.
    if (failed_) return;
    failed_ = true;
    MessageBox(&dialog_, message, dialog_.GetWindowText(), MB_OK | MB_ICONEXCLAMATION);
    // lastControl_ starts at 0, so a check that fails before any exchange focuses nothing.
    if (lastControl_) dialog_.GotoDlgCtrl(lastControl_);
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    if (dx.failed()) return;
    dx.SetLastControl(id);
    if (dx.saving())
        value = dx.dialog().GetDlgItemText(id);
    else
        dx.dialog().SetDlgItemText(id, value);
}

void DDX_Text(DataExchange& dx, int id, int& value) {
    if (dx.failed()) return;
    dx.SetLastControl(id);
    if (!dx.saving()) {
        dx.dialog().SetDlgItemInt(id, value);
        return;
    }
    std::string text = dx.dialog().GetDlgItemText(id);
    // Spaces and tabs at both ends are ignored, so " 123 " parses as 123. Text that is all blank
    // becomes empty and is refused below.
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    text = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    int parsed = 0;
    // from_chars takes a leading minus but not a plus, so a single leading '+' is stepped over:
    // "+7" gives 7.
    const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), parsed);
    // Refused when the text is empty, out of int range, or has trailing characters. For "12a",
    // parsing stops at 'a', so end falls short of the text's end and value keeps its old number.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        dx.Fail("Please enter an integer.");
        return;
    }
    value = parsed;
}

void DDV_MinMaxInt(DataExchange& dx, int value, int minimum, int maximum) {
    if (dx.failed() || !dx.saving()) return;
    if (value < minimum || value > maximum) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Please enter an integer between %d and %d.", minimum, maximum);
        dx.Fail(buf);
    }
}

void DDV_MaxChars(DataExchange& dx, const std::string& value, int count) {
    if (dx.failed() || !dx.saving()) return;
    if (static_cast<int>(value.size()) > count)
        dx.Fail("Please enter no more than " + std::to_string(count) + " characters.");
}

void DDX_Check(DataExchange& dx, int id, int& value) {
    if (dx.failed()) return;
    dx.SetLastControl(id);
    if (dx.saving())
        value = dx.dialog().IsDlgButtonChecked(id);
    else
        dx.dialog().CheckDlgButton(id, value);
}

void DDX_Radio(DataExchange& dx, int firstId, int& value) {
    if (dx.failed()) return;
    dx.SetLastControl(firstId);
    auto* first = qobject_cast<QAbstractButton*>(dx.dialog().GetDlgItem(firstId));
    QButtonGroup* group = first ? first->group() : nullptr;
    // When the first control is not a button in a QButtonGroup, value is left untouched in both
    // directions.
    if (!group) return;
    QList<QAbstractButton*> buttons = group->buttons();
    if (dx.saving()) {
        // The index is the button's position in its QButtonGroup, not an offset from firstId. When
        // no button is checked, the result is -1.
        value = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) value = i;
        return;
    }
    // Exclusivity is switched off while setting, because an exclusive group refuses to uncheck its
    // checked button. This lets a value such as -1 clear every button.
    group->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
    group->setExclusive(true);
}

void DDX_CBIndex(DataExchange& dx, int id, int& value) {
    if (dx.failed()) return;
    dx.SetLastControl(id);
    if (dx.saving())
        value = dx.dialog().GetCurSel(id);
    else
        dx.dialog().SetCurSel(id, value);
}

// Lists take the combo-box path, because GetCurSel and SetCurSel handle list widgets as well.
void DDX_LBIndex(DataExchange& dx, int id, int& value) { DDX_CBIndex(dx, id, value); }

void DDX_Slider(DataExchange& dx, int id, int& value) {
    if (dx.failed()) return;
    dx.SetLastControl(id);
    if (dx.saving())
        value = dx.dialog().GetPos(id);
    else
        dx.dialog().SetPos(id, value);
}

}  // namespace plat
