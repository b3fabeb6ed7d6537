// The application object: the whole start-up, a second start, no language library, and the
// end by a termination signal.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/skin/password_dlg.h"
#include "platform/base/signals.h"
#include "platform/base/systime.h"
#include "platform/base/single_instance.h"
#include "platform/profile/profile.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"
#include "reboot_fake.h"
#include "server/app/dvr_app.h"
#include "server/core/dvr_core.h"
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
    // A start that meets a running server: string 1151 and no window.
    // Without a visible display the refusal goes to the error stream and no box waits.
    static void ExpectRefusedAsSecondStart() {
        plat::ModalScript script;  // any box would fail the test
        CDvrApp app;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance(KOVA_PROGRAM_DIR));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("KOVA is already running."), std::string::npos) << said;
        EXPECT_TRUE(script.shown().empty());
        EXPECT_EQ(app.GetMainWindow(), nullptr);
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

// The tests run without a visible display (Qt offscreen), as `make run` does on a machine
// without X: a box there would wait forever, so the error stream says it and the start ends.
TEST_F(DvrAppTest, SecondStartIsRefusedOnTheErrorStreamAndRaisesTheFirst) {
    plat::SingleInstance first(ServerProfileKey());
    ASSERT_TRUE(first.IsFirst());
    int raised = 0;
    first.SetRaiseHandler([&] { ++raised; });
    ExpectRefusedAsSecondStart();
    EXPECT_TRUE(ProcessEventsUntil([&] { return first.HandleRaiseRequests() > 0 || raised > 0; }));
    EXPECT_EQ(raised, 1);
}

// Another server with its own data and runtime folders but this profile would record into
// the same day files, named by the same configuration file: it is a second start.
TEST_F(DvrAppTest, ASecondServerOverTheSameProfileIsRefusedWhateverItsDataFolder) {
    kova_test::TempDir otherData, otherRuntime;
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string profileFolder = plat::Profile(ServerProfileKey()).folder();
    std::filesystem::create_directories(profileFolder);
    setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
    auto first = std::make_unique<plat::SingleInstance>(ServerProfileKey(), otherData.path(),
                                                        std::vector<std::string>{profileFolder});
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(first->IsFirst());

    ExpectRefusedAsSecondStart();
    // Once the other has ended, this one starts.
    first.reset();
    CDvrApp app;
    ASSERT_TRUE(app.InitInstance(KOVA_PROGRAM_DIR));
    ASSERT_NE(app.GetMainWindow(), nullptr);
    app.GetMainWindow()->DestroyWindow();
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.GetMainWindow() == nullptr; }));
    app.ExitInstance();
}

TEST_F(DvrAppTest, LibraryWithoutTheSplashPictureEndsStartUpWithAMessage) {
    plat::ModalScript script;
    script.MessageBox(0, plat::IDOK);
    CDvrApp app;
    EXPECT_FALSE(app.InitInstance(KOVA_LANG_FIXTURE_DIR));  // libraries of texts only
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, CDvrApp::kSplashFailed);
    EXPECT_EQ(script.shown()[0].style & 0xF0u, static_cast<uint32_t>(plat::MB_ICONSTOP));
    EXPECT_EQ(app.GetMainWindow(), nullptr);
    // The guard is released: a start with the real library is not taken for a second one.
    EXPECT_TRUE(plat::SingleInstance(ServerProfileKey()).IsFirst());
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

// Stands in for a user who leaves the password prompt open: `trigger` runs once the prompt
// is up, and the prompt then runs its loop until something ends it.
class PromptLeftOpen : public plat::ModalHook {
public:
    std::function<void()> trigger;
    std::function<bool()> windowAlive;
    int prompts = 0;
    bool aliveWhenPromptEnded = false;
    bool endedByIdleness = false;

    std::optional<plat::ModalReply> Answer(plat::ModalRequest& r) override {
        if (r.kind != plat::ModalKind::Dialog || r.id != CPasswordDlg::kTemplateId) return std::nullopt;
        ++prompts;
        trigger();
        ProcessEventsUntil([&] { return r.dialog->IsEnded(); });
        aliveWhenPromptEnded = windowAlive();
        endedByIdleness = static_cast<CPasswordDlg*>(r.dialog)->IdleCount() > CPasswordDlg::kIdleTicksAllowed;
        return plat::ModalReply{plat::IDOK, {}};  // too late: the prompt has ended by now
    }
};

TEST_F(DvrAppTest, ServerEndingDuringThePasswordPromptEndsCleanly) {
    const int64_t T = 1'700'000'000;
    int64_t now = T;
    plat::SetClockForTest([&] { return plat::WallTime{now, 0}; });
    plat::InitProcessSignals();
    struct Case {
        const char* what;
        bool restart;
    };
    const Case cases[] = {{"termination signal", false}, {"restart falling due", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = T;
        kova_test::RebootFake fake;
        kova_test::ScopedRebootFake guard(fake);
        CDvrApp app;
        ASSERT_TRUE(app.InitInstance(KOVA_PROGRAM_DIR));
        CMainWindow* w = app.GetMainWindow();
        ASSERT_NE(w, nullptr);
        CDvrCore& core = *w->GetCore();
        core.m_bAdminPassword = 1;
        ASSERT_TRUE(core.SetAdminPassword("secret"));
        core.m_bProtected[CDvrCore::kProtectMinimise] = 1;
        core.m_bAutoReBoot = 1;
        core.m_nPerHour = 6;
        core.m_dwMixStartTime = static_cast<int>(T);

        PromptLeftOpen hook;
        hook.windowAlive = [&] { return app.GetMainWindow() == w; };
        hook.trigger = [&] {
            if (c.restart)
                now = T + 6 * 3600;  // the once-a-second test finds it due while the prompt is up
            else
                std::raise(SIGTERM);
        };
        plat::SetModalHook(&hook);
        w->OnCommand(204);  // minimise, which asks for the password first
        plat::SetModalHook(nullptr);

        EXPECT_EQ(hook.prompts, 1);
        EXPECT_FALSE(hook.endedByIdleness);
        // The window waited for the prompt to unwind before it went.
        EXPECT_TRUE(hook.aliveWhenPromptEnded);
        EXPECT_TRUE(ProcessEventsUntil([&] { return app.GetMainWindow() == nullptr; }));
        const std::string log = Log();
        ASSERT_GE(log.size(), std::string("End program\r\n").size());
        EXPECT_EQ(log.substr(log.size() - 13), "End program\r\n");
        EXPECT_EQ(ReadWholeFile(DataFile("KOVA.txt")), std::string("0\0\0\0", 4));
        EXPECT_EQ(fake.requestCalls, c.restart ? 1 : 0);
        app.ExitInstance();
    }
    plat::SetClockForTest({});
}

}  // namespace
