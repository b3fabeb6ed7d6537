#pragma once
// The monitoring client's program started as a person starts it, headless, and driven with
// real clicks on its buttons and its video area.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

#include "monitor/remote_app.h"
#include "monitor/remote_main_wnd.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/dialog.h"
#include "server/channels/channel_count.h"
#include "server/core/dvr_core.h"
#include "server/display/dvr_system.h"
#include "ui_support.h"

class RemoteWindowTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_nChannels; }
    void TearDown() override {
        app_.reset();
        QCoreApplication::processEvents();
        g_nChannels = saved_;
    }
    bool Start(const std::string& folder = KOVA_PROGRAM_DIR) {
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        app_ = std::make_unique<CRemoteApp>();
        const bool ok = app_->InitInstance(folder);
        plat::SetSystemLanguageForTest({});
        return ok;
    }
    CRemoteMainWnd* Window() const { return app_ ? app_->GetMainWindow() : nullptr; }
    CLiveDisplay& Display() { return Window()->GetCore()->GetDvrSystem().GetLiveDisplay(); }
    void Click(int id) {
        plat::Wnd* button = Window()->ChildById(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button->widget(), Qt::LeftButton, {}, QPoint(button->widget()->width() / 2, button->widget()->height() / 2));
        // The button posts its command to the window.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The right button on the video area at window point (x, y): the channel menu, whose
    // command comes to the window posted.
    void RightClick(int x, int y) {
        QTest::mousePress(Window()->widget(), Qt::RightButton, {}, QPoint(x, y));
        QTest::mouseRelease(Window()->widget(), Qt::RightButton, {}, QPoint(x, y));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    int saved_ = 0;
    std::unique_ptr<CRemoteApp> app_;
};

// Waits in a wait dialog as the user does: its timer looks until it ends.
inline std::function<void(plat::Dialog&)> WaitIn() {
    return [](plat::Dialog& d) { kova_test::ProcessEventsUntil([&] { return d.IsEnded(); }); };
}
