#pragma once
// A core object for the setup sheets to edit: the English library, a set number of cameras,
// and the core gone before the test's folders.
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "platform/ui/dialog.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/display/dvr_system.h"
#include "ui_support.h"

namespace kova_test {

class SetupCoreTest : public DvrCoreTest {
protected:
    void StartCore(int channels) {
        UseEnglishLibrary();
        SetChannelCount(channels);
        core = MakeCore();
    }
    void TearDown() override {
        core.reset();
        DvrCoreTest::TearDown();
    }

    std::unique_ptr<CDvrCore> core;
};

// Gives `camera` a picture of one colour (0xRRGGBB).
inline void PaintCamera(CCamera& camera, uint32_t rgb) {
    std::vector<uint8_t> frame(CCamera::kFrameBytes);
    for (size_t i = 0; i < frame.size(); i += 3) {
        frame[i] = rgb & 0xFF;
        frame[i + 1] = (rgb >> 8) & 0xFF;
        frame[i + 2] = (rgb >> 16) & 0xFF;
    }
    camera.StoreFrame(frame.data());
}

// The colour (0xRRGGBB) in the middle of a page's camera preview, as painted now.
inline uint32_t PreviewColour(const plat::Dialog& page) {
    const plat::Rect r = page.GetDlgItemRect(IDC_CAMERA_PICTURE);
    const QImage shot = page.widget()->grab().toImage();
    return QColor(shot.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2)).rgb() & 0xFFFFFFu;
}

// Clicks lines 2 and 1 of the page's camera list (cameras 2 and 1, each given a colour of
// its own): the preview shows the clicked line's camera each time.
inline void ExpectPreviewFollowsClickedLines(CDvrCore& core, plat::Dialog& page) {
    const std::pair<int, uint32_t> lines[] = {{2, 0x0000C0u}, {1, 0x00C000u}};
    for (const auto& [line, colour] : lines) PaintCamera(*core.GetDvrSystem().GetCamera(line), colour);
    for (const auto& [line, colour] : lines) {
        ASSERT_TRUE(ClickListRow(page, IDC_CAMERA_LIST, line));
        EXPECT_EQ(PreviewColour(page), colour) << line;
    }
}

}  // namespace kova_test
