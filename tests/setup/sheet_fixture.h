#pragma once
// Shared pieces of the tests of the setup sheets: a channel set without capture, the English
// library, a modal script, and regions drawn on a page's grid as the user draws them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../display/display_fixture.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/region_edit_page.h"
#include "ui_support.h"

namespace sheet_test {

// An enabled recorder's settings.
inline RecorderSettings Recording(int continuous, int storageMode, int frameRate, int keepDays, int reserveMb,
                                  std::vector<std::string> folders) {
    RecorderSettings s;
    s.enabled = 1;
    s.continuous = continuous;
    s.storageMode = storageMode;
    s.frameRate = frameRate;
    s.keepDays = keepDays;
    s.reserveMb = reserveMb;
    s.folders = std::move(folders);
    return s;
}

class SheetTest : public ::testing::Test {
protected:
    SheetTest() { kova_test::UseEnglishLibrary(); }

    CCamera& Camera(int i) { return *bank.GetCamera(i); }

    // Selects the cells of columns c0..c1 and rows r0..r1 on the page's grid and presses the
    // page's add button.
    static void DrawRegion(CRegionEditPage& page, int addId, int c0, int r0, int c1, int r1) {
        CRegionGridCtrl& grid = page.Grid();
        const plat::Rect r = grid.GetClientRect();
        auto x = [&](int c) { return c * r.Width() / CMotionRuleSet::kGridSize + 1; };
        auto y = [&](int row) { return row * r.Height() / CMotionRuleSet::kGridSize + 1; };
        grid.ApplyRect({x(c0), y(r0)}, {x(c1), y(r1)}, true);
        page.ClickDlgButton(addId);
    }

    static std::vector<std::string> Items(const plat::Dialog& d, int id) {
        std::vector<std::string> out;
        for (int i = 0; i < d.GetItemCount(id); ++i) out.push_back(d.GetItemText(id, i));
        return out;
    }

    static std::vector<int> Ids(const CMotionRuleSet& set) {
        std::vector<int> out;
        for (const auto& r : set.Regions()) out.push_back(r->id);
        return out;
    }

    display_test::ChannelCount channels{2};
    CChannelBank bank{nullptr};
    plat::ModalScript script;
};

}  // namespace sheet_test
