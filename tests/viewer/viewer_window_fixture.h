#pragma once
// The viewer's window in this process, its language library and skin loaded, with
// recordings made by the recorder's own writer in a folder of the test.
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/dayfiles/frame_info.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/base/process.h"
#include "platform/profile/profile.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "resources/viewer/viewer_resources.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"
#include "viewer/window/viewer_wnd.h"

namespace kova_test {

inline void UseViewerLibrary() {
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppViewer, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    ASSERT_NE(m, nullptr) << "the viewer's English library is not in " << KOVA_PROGRAM_DIR;
    plat::SetProgramResources(&KovaViewerResources());
}

// The window as drawn, read back.
inline QImage Grab(CZARViewerWnd& w) { return w.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// How far the window's drawing of a 320x240 pane (drawn 1:1) lies from `picture`: the largest
// difference of a colour byte, over the rows between the overlays.
inline int PaneDifference(const QImage& window, const PlaybackEntry& pane, const std::vector<uint8_t>& picture) {
    int worst = 0;
    for (int y = 32; y < 220; ++y)
        for (int x = 0; x < 320; ++x) {
            const QRgb px = window.pixel(pane.paneX + x, pane.paneY + y);
            const uint8_t* want = &picture[(static_cast<size_t>(y) * 320 + x) * 3];
            worst = std::max({worst, std::abs(qRed(px) - want[0]), std::abs(qGreen(px) - want[1]),
                              std::abs(qBlue(px) - want[2])});
        }
    return worst;
}

// The middle pixel (red, green, blue) of the first page of the PDF file `pdf`, as poppler's
// pdftoppm renders it into `work` (a folder); false, with the failure added, when it cannot.
inline bool PrintedPageMiddle(const std::string& pdf, const std::string& work, uint8_t rgb[3]) {
    const std::string pdftoppm = plat::FindProgram("pdftoppm");
    if (pdftoppm.empty()) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) is needed; scripts/install-deps installs it";
        return false;
    }
    const std::string stem = work + "/page";
    if (plat::RunProgram(pdftoppm, {"pdftoppm", "-r", "30", "-singlefile", pdf, stem}) != 0) {
        ADD_FAILURE() << "pdftoppm cannot render " << pdf;
        return false;
    }
    const std::string ppm = ReadWholeFile(stem + ".ppm");
    int width = 0, height = 0, maxval = 0, header = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &header) != 3 ||
        ppm.size() < static_cast<size_t>(header) + 1 + static_cast<size_t>(width) * height * 3) {
        ADD_FAILURE() << "not a whole PPM picture";
        return false;
    }
    const auto* middle = reinterpret_cast<const uint8_t*>(ppm.data()) + header + 1 +
                         (static_cast<size_t>(height / 2) * width + width / 2) * 3;
    std::copy(middle, middle + 3, rgb);
    return true;
}

// The camera select dialog of the next command answered with its own choice (OK).
inline void AcceptCameraSelect(plat::ModalScript& script) {
    script.Dialog(kovaviewer::IDD_CAMERA_SELECT, [](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
}

// Every camera of `folder` opened through the open-recordings dialog, as a person opens them,
// from `beginTime`; the dialog must list `cameras` of them. `then` queues the answers to what
// the opening shows after the dialog. Returns every modal shown.
inline std::vector<plat::ModalRequest> OpenAllThroughDialog(CZARViewerWnd& w, const std::string& folder,
                                                            int64_t beginTime, int cameras,
                                                            const std::function<void(plat::ModalScript&)>& then = {}) {
    {
        plat::Profile profile(ViewerSettings::kProfileKey);
        profile.WriteString("", "RecordPath", folder);
        profile.WriteInt("", "BeginTime", static_cast<int>(beginTime));
    }
    plat::ModalScript script;
    script.Dialog(kovaviewer::IDD_RECORD_OPEN, [cameras](plat::Dialog& d) {
        EXPECT_EQ(d.GetItemCount(kovaviewer::IDC_RECORD_CAMERAS), cameras);
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_RECORD_SELECT_ALL), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    if (then) then(script);
    w.OnCommand(CZARViewerWnd::kOpenRecordings);
    EXPECT_EQ(script.pending(), 0u);
    return script.shown();
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override { UseViewerLibrary(); }
    void TearDown() override {
        if (w_ && w_->IsWindow()) w_->DestroyWindow();
        w_.reset();
    }

    CZARViewerWnd& Start() {
        w_ = std::make_unique<CZARViewerWnd>(settings_);
        EXPECT_TRUE(w_->CreateViewer("KOVAViewer"));
        // The tests tick the clock themselves, so a slow machine cannot add a tick.
        w_->KillTimer(CZARViewerWnd::kClockTimer);
        return *w_;
    }

    // Recording k of camera k + 1: `frames` frames a second apart.
    std::string Recording(int k, int frames = 12) {
        const std::string path = dir_.file("20040906(CH" + std::to_string(k + 1) + ").QDR");
        EXPECT_TRUE(MakeRecording(path, frames, 6));
        return path;
    }

    // Opens `count` recordings into the window as the open command does.
    void OpenRecordings(int count) {
        for (int k = 0; k < count; ++k) ASSERT_EQ(w_->Manager().OpenFile(Recording(k)), k);
        w_->ShowOpenedFiles(w_->Manager().RangeStart());
    }

    // What a reader of its own gives for frame `frame` of the file at `path`.
    static std::vector<uint8_t> ReaderPictureOf(const std::string& path, int frame) {
        CQd20Reader reader;
        std::vector<uint8_t> picture(kPanePictureBytes);
        FrameInfo info{};
        EXPECT_EQ(reader.Open(path), 1);
        EXPECT_EQ(reader.ReadFrame(frame, &info, picture.data()), 1);
        return picture;
    }
    // Pane `e` of the window drawn as `shot`, 1:1, shows the picture a reader of its own
    // gives for the pane's frame, under the frame's time.
    static void ExpectPaneShowsItsFrame(const QImage& shot, const PlaybackEntry& e) {
        ASSERT_EQ(e.paneWidth, 320);
        ASSERT_GE(e.currentFrame, 0);
        const std::vector<uint8_t> picture = ReaderPictureOf(e.reader->GetFileName(), e.currentFrame);
        EXPECT_LE(PaneDifference(shot, e, picture), 2);
        EXPECT_EQ(e.overlayText, FrameTimeText(e.header));
    }
    // The same for recording k.
    std::vector<uint8_t> ReaderPicture(int k, int frame) {
        return ReaderPictureOf(dir_.file("20040906(CH" + std::to_string(k + 1) + ").QDR"), frame);
    }

    TempDir dir_;
    ViewerSettings settings_;
    std::unique_ptr<CZARViewerWnd> w_;
};

}  // namespace kova_test
