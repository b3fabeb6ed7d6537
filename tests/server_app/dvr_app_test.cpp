// The application object: the whole start-up, a second start, no language library, and the
// end by a termination signal.
#include <csignal>
#include <cstdlib>

#include "platform/base/signals.h"
#include "platform/base/single_instance.h"
#include "platform/ui/modal_script.h"
#include "server/app/dvr_app.h"
#include "server/app/dvr_core.h"
#include "server/app/main_window.h"
#include "server_fixture.h"
#include "ui_support.h"

namespace {

using kova_test::ProcessEventsUntil;
using kova_test::ReadWholeFile;

class DvrAppTest : public kova_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        setenv("KOVA_SYNTHETIC_DEVICES", "2", 1);
    }
    void TearDown() override {
        unsetenv("KOVA_SYNTHETIC_DEVICES");
        ServerTest::TearDown();
    }
};

TEST_F(DvrAppTest, WithoutALanguageLibraryStartUpEndsSilently) {
    kova_test::TempDir empty;
    plat::ModalScript script;  // any message would fail the test
    CDvrApp app;
    EXPECT_FALSE(app.InitInstance(empty.path()));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(app.GetMainWindow(), nullptr);
}

TEST_F(DvrAppTest, SecondStartIsRefusedAndRaisesTheFirst) {
    plat::SingleInstance first(ServerProfileKey());
    ASSERT_TRUE(first.IsFirst());
    int raised = 0;
    first.SetRaiseHandler([&] { ++raised; });
    plat::ModalScript script;
    script.MessageBox(1151, plat::IDOK);
    CDvrApp app;
    EXPECT_FALSE(app.InitInstance(KOVA_PROGRAM_DIR));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&] { return first.HandleRaiseRequests() > 0 || raised > 0; }));
    EXPECT_EQ(raised, 1);
}

TEST_F(DvrAppTest, TerminationSignalClosesTheServerCleanly) {
    plat::InitProcessSignals();
    CDvrApp app;
    ASSERT_TRUE(app.InitInstance(KOVA_PROGRAM_DIR));
    CMainWindow* w = app.GetMainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsWindowVisible());
    ASSERT_NE(w->GetCore(), nullptr);
    // The core tick runs on its own thread.
    EXPECT_TRUE(ProcessEventsUntil([&] { return w->GetCore()->GetTickRuns() > 3; }));
    std::raise(SIGTERM);
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.GetMainWindow() == nullptr; }));
    EXPECT_NE(Log().find("End program"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(DataFile("KOVA.txt")), std::string("0\0\0\0", 4));
    app.ExitInstance();
}

}  // namespace
