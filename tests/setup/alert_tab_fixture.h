#pragma once
// Shared pieces of the alert tab tests: running a tab through the modal hook as the alarm
// pages host it, and reading its lists.
#include <QtTest/QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "temp_dir.h"

namespace alert_tab_test {

// Runs `dlg` modally; `act` drives it, then the tab is ended as its host would end it.
template <class Dlg>
void Run(uint32_t templateId, Dlg& dlg, plat::ModalScript& script, const std::function<void(Dlg&)>& act) {
    script.Dialog(templateId, [&](plat::Dialog& d) {
        act(dlg);
        EXPECT_FALSE(d.IsEnded()) << "the tab closed itself";
        d.EndDialog(plat::IDOK);
    });
    dlg.DoModal();
}

// The modems the PC has, one "name = device media..." line each, for as long as the object lives.
class ModemList {
public:
    explicit ModemList(const std::string& lines) { Set(lines); }
    ~ModemList() { unsetenv("KOVA_MODEM_LIST"); }
    void Set(const std::string& lines) {
        ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("modems.conf"), lines));
        setenv("KOVA_MODEM_LIST", dir_.file("modems.conf").c_str(), 1);
    }

private:
    kova_test::TempDir dir_;
};

inline std::vector<std::string> Items(const plat::Dialog& d, int id) {
    std::vector<std::string> items;
    for (int i = 0; i < d.GetItemCount(id); ++i) items.push_back(d.GetItemText(id, i));
    return items;
}

// The moves at the edges of an entry list: nothing without a selection, at the top going up
// or at the bottom going down; the first row moved down stays selected. Swaps the first two
// rows and leaves the last one selected.
inline void MoveAtTheEdges(plat::Dialog& d, int list, int up, int down) {
    d.ClickDlgButton(up);
    d.SetCurSel(list, 0);
    d.ClickDlgButton(up);
    d.ClickDlgButton(down);
    EXPECT_EQ(d.GetCurSel(list), 1) << "the moved row stays selected";
    d.SetCurSel(list, d.GetItemCount(list) - 1);
    d.ClickDlgButton(down);
}

inline void PressKeys(plat::Dialog& d, int id) {
    QTest::keyClick(d.GetDlgItem(id), Qt::Key_Return);
    QTest::keyClick(d.GetDlgItem(id), Qt::Key_Escape);
    EXPECT_FALSE(d.IsEnded()) << "Enter or Escape closed the tab";
}

}  // namespace alert_tab_test
