// The whole viewer program in this process: a second start raises the first, the start
// without a language library, the command line, F1 to F7 kept from the windows, and the
// file association of recordings written once and then left alone.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "platform/base/user_folders.h"
#include "platform/profile/file_association.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/wnd.h"
#include "resources/ids/kova_viewer.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "ui_support.h"
#include "viewer/app/viewer_app.h"
#include "viewer_window_fixture.h"

namespace {

using namespace kova_test;

// Each test gets a fixed system language and its own data folder, so resource lookups and the
// association files never touch the real user's settings; TearDown undoes both after destroying
// the app.
class ViewerAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider is restored to the default by passing an empty function in TearDown.
        plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
        // The association files the program writes at start land under data_, where
        // TheFileAssociationIsWrittenOnce reads them back.
        setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    }
    void TearDown() override {
        // The app is destroyed first, while the data folder and language it started with are still
        // in place.
        app_.reset();
        unsetenv("XDG_DATA_HOME");
        plat::SetSystemLanguageForTest({});
    }
    // Any earlier app is replaced. The second argument is the program path that ends up quoted in
    // the desktop entry's Exec line.
    bool Start(const std::vector<std::string>& args = {}) {
        app_ = std::make_unique<CViewerApp>();
        return app_->InitInstance(KOVA_PROGRAM_DIR, "/opt/kova viewer/KOVAViewer", args);
    }

    TempDir data_;
    std::unique_ptr<CViewerApp> app_;
};

TEST_F(ViewerAppTest, ASecondStartIsRefusedAndRaisesTheFirst) {
    ASSERT_TRUE(Start());
    CZARViewerWnd* first = app_->GetMainWindow();
    ASSERT_NE(first, nullptr);
    // Minimising first lets the later check show that the refused start actually raised and
    // restored this window.
    first->ShowWindow(plat::SW_MINIMIZE);
    ASSERT_TRUE(ProcessEventsUntil([&] { return first->IsIconic(); }));

    // The already-running message must be shown and answered with OK; pending() of 0 afterwards
    // proves it appeared.
    plat::ModalScript script;
    script.MessageBox(kova_viewer::IDS_ALREADY_RUNNING, plat::IDOK);
    CViewerApp second;
    EXPECT_FALSE(second.InitInstance(KOVA_PROGRAM_DIR, "/opt/kova viewer/KOVAViewer", {data_.file("x(CH1).QDR")}));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(second.GetMainWindow(), nullptr);
    // Raising happens through the event loop, so it is awaited rather than checked at once.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !first->IsIconic() && first->IsWindowVisible(); }));
    EXPECT_EQ(first->Manager().CountOpen(), 0) << "the second start's file is not handed over";
}

// The program's loop ends when the window is closed by its Exit button or by a termination
// signal, and nothing is left running.
TEST_F(ViewerAppTest, ExitAndATerminationSignalEndTheProgram) {
    // The handlers must be installed before raise(SIGTERM); without them the default action would
    // end the test process itself.
    plat::InitProcessSignals();
    struct Way {
        std::function<void()> end;
        bool asks;  // Exit asks first; the signal does not
    };
    // Control 110 is the Exit button; only that way needs the question answered, so the script is
    // created only when asks is set.
    const Way ways[] = {
        {[this] { QTest::mouseClick(app_->GetMainWindow()->ChildById(110)->widget(), Qt::LeftButton); }, true},
        {[] { std::raise(SIGTERM); }, false},
    };
    for (const auto& way : ways) {
        ASSERT_TRUE(Start());
        std::optional<plat::ModalScript> script;
        if (way.asks) {
            script.emplace();
            script->MessageBox(kovaviewer::IDS_EXIT_QUESTION, plat::IDYES);
        }
        bool stuck = false;
        // A zero-delay shot runs the ending only once exec() below has started the loop.
        QTimer::singleShot(0, way.end);
        // The guard breaks a loop that never ends, returning 3 and setting stuck, so a hang fails
        // instead of blocking the run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stuck = true;
            QCoreApplication::exit(3);
        });
        guard.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(stuck) << "the loop went on after the window ended";
        EXPECT_FALSE(app_->GetMainWindow()->IsWindow());
        // Each pass cleans up fully so the next Start() begins with no app.
        app_->ExitInstance();
        app_.reset();
    }
}

TEST_F(ViewerAppTest, WithoutItsLanguageLibraryTheStartEndsSilently) {
    plat::ModalScript script;  // any message would fail the test
    CViewerApp app;
    // The data folder stands in as a program folder holding no language library.
    EXPECT_FALSE(app.InitInstance(data_.path(), "/opt/KOVAViewer", {}));
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(app.GetMainWindow(), nullptr);
}

// Only exactly one non-empty argument that is not an option opens a file. A relative name is
// returned as given, not made absolute.
TEST(ViewerCommandLine, OnlyASingleFileArgumentOpensIt) {
    struct Case {
        std::vector<std::string> args;
        bool opens;
    } cases[] = {
        {{}, false},
        {{"/rec/20040906(CH1).QDR"}, true},
        {{"20040906(CH1).QDR"}, true},
        {{"-p", "/rec/20040906(CH1).QDR"}, false},
        {{"--print"}, false},
        {{"/rec/a.QDR", "/rec/b.QDR"}, false},
        {{""}, false},
    };
    for (const Case& c : cases) {
        std::string path;
        // The argument count is printed to tell the failing case apart.
        EXPECT_EQ(CViewerApp::FileToOpen(c.args, &path), c.opens) << c.args.size();
        if (c.opens) {
            EXPECT_EQ(path, c.args[0]);
        }
    }
}

// A window that records the keys that reach it.
class KeyProbe : public plat::Wnd {
public:
    // The virtual key and the repeat flag are both kept, so the test can tell a held F1 from a
    // fresh press.
    void OnKeyDown(uint32_t vk, bool repeat) override { downs.push_back({vk, repeat}); }
    void OnKeyUp(uint32_t vk) override { ups.push_back(vk); }
    std::vector<std::pair<uint32_t, bool>> downs;
    std::vector<uint32_t> ups;
};

TEST_F(ViewerAppTest, FunctionKeysOneToSevenAreKeptFromTheWindows) {
    ASSERT_TRUE(Start());
    KeyProbe probe;
    // A popup of its own with focus stands for any window of the program; events go straight to
    // its QWindow.
    ASSERT_TRUE(probe.CreateWnd("probe", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0));
    probe.SetFocus();
    QWindow* window = probe.widget()->windowHandle();
    ASSERT_NE(window, nullptr);
    auto send = [&](QEvent::Type type, Qt::Key key, bool repeat) {
        QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(window, &e);
    };
    // Qt's F-key codes are consecutive, so Key_F1 + k walks F1 to F7.
    for (int k = 0; k < 7; ++k) send(QEvent::KeyPress, static_cast<Qt::Key>(Qt::Key_F1 + k), false);
    // On failure, the first key that slipped through is named by its distance from VK_F1; for
    // example, VK_F3 prints F3.
    EXPECT_TRUE(probe.downs.empty()) << "F" << (probe.downs.empty() ? 0 : probe.downs[0].first - plat::VK_F1 + 1);
    // F8 and the letters pass; so do an F1 held down (its repeats) and every release.
    send(QEvent::KeyPress, Qt::Key_F8, false);
    send(QEvent::KeyPress, Qt::Key_A, false);
    send(QEvent::KeyPress, Qt::Key_F1, true);
    send(QEvent::KeyRelease, Qt::Key_F1, false);
    // The three downs are F8, A and the repeated F1, in that order; the release goes to ups.
    ASSERT_EQ(probe.downs.size(), 3u);
    EXPECT_EQ(probe.downs[0].first, plat::VK_F8);
    EXPECT_EQ(probe.downs[2], std::make_pair(uint32_t{plat::VK_F1}, true));
    ASSERT_EQ(probe.ups.size(), 1u);
    EXPECT_EQ(probe.ups[0], plat::VK_F1);
    probe.DestroyWindow();

    // Gone with the program.
    app_->ExitInstance();
    KeyProbe after;
    ASSERT_TRUE(after.CreateWnd("after", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0));
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(after.widget()->windowHandle(), &e);
    EXPECT_EQ(after.downs.size(), 1u);
    after.DestroyWindow();
}

TEST_F(ViewerAppTest, TheFileAssociationIsWrittenOnceAndThenLeftAlone) {
    ASSERT_TRUE(Start());
    const std::string entry = data_.file("applications/kova-viewer.desktop");
    const std::string mime = data_.file("mime/packages/kova-viewer.xml");
    const std::string text = ReadWholeFile(entry);
    // The program path contains a space, so it is quoted; %f is where the desktop passes the one
    // file.
    EXPECT_NE(text.find("Exec=\"/opt/kova viewer/KOVAViewer\" %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MimeType=application/x-kova-recording;\n"), std::string::npos) << text;
    const std::string package = ReadWholeFile(mime);
    // Both spellings of the extension are globbed, so lower- and upper-case recordings match.
    EXPECT_NE(package.find("<glob pattern=\"*.qdr\"/>"), std::string::npos) << package;
    EXPECT_NE(package.find("<glob pattern=\"*.QDR\"/>"), std::string::npos) << package;

    // Files left by the first run (and the desktop's caches made from them) are not written
    // again.
    const auto listing = [&] {
        std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_.path()))
            if (e.is_regular_file()) files.emplace_back(e.path().string(), e.last_write_time());
        std::sort(files.begin(), files.end());
        return files;
    };
    app_.reset();
    // Times are pushed back an hour so a rewrite shows as a changed time even if the clock has not
    // visibly moved since the first run.
    std::filesystem::last_write_time(entry, std::filesystem::last_write_time(entry) - std::chrono::hours(1));
    std::filesystem::last_write_time(mime, std::filesystem::last_write_time(mime) - std::chrono::hours(1));
    const auto before = listing();
    ASSERT_TRUE(Start());
    EXPECT_EQ(listing(), before);
}

TEST(FileAssociation, ProgramPathsAreQuotedAndUnsafeValuesRefused) {
    TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    plat::FileAssociation a;
    a.mimeType = "application/x-test-recording";
    a.extension = "qdr";
    a.description = "Test recordings";
    a.entryName = "test-viewer";
    a.programName = "Viewer";
    // The path carries a quote, $, a backtick, % and a backslash, each needing escaping in an Exec
    // line.
    a.program = "/opt/odd \"name\" $HOME `x` 100%\\/viewer";
    EXPECT_EQ(plat::RegisterFileAssociation(a), plat::AssociationWrite::kWritten);
    const std::string text = ReadWholeFile(plat::DesktopEntryPath(a));
    EXPECT_NE(text.find("Exec=\"/opt/odd \\\\\"name\\\\\" \\\\$HOME \\\\`x\\\\` 100%%\\\\\\\\/viewer\" %f\n"),
              std::string::npos)
        << text;
    // Identical content is reported as kUnchanged; a changed program path is written again.
    EXPECT_EQ(plat::RegisterFileAssociation(a), plat::AssociationWrite::kUnchanged);
    a.program = "/opt/other/viewer";
    EXPECT_EQ(plat::RegisterFileAssociation(a), plat::AssociationWrite::kWritten) << "a moved program";

    // Each refused variant uses its own entry name, so a file found under it can only come from
    // the refused attempt.
    const auto refused = [&](auto change) {
        plat::FileAssociation b = a;
        b.entryName = "refused";
        change(b);
        return plat::RegisterFileAssociation(b) == plat::AssociationWrite::kFailed &&
               !std::filesystem::exists(plat::DesktopEntryPath(b)) && !std::filesystem::exists(plat::MimePackagePath(b));
    };
    // The refused cases are a relative program, a newline smuggling a second Exec line, a path
    // climb in the MIME type, a type without a slash, markup in the description, and a wildcard
    // extension.
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.program = "viewer"; }));
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.program = "/opt/viewer\nExec=/bin/evil"; }));
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.mimeType = "application/../../x"; }));
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.mimeType = "text"; }));
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.description = "a</comment><glob pattern=\"*\"/>"; }));
    EXPECT_TRUE(refused([](plat::FileAssociation& b) { b.extension = "*"; }));
    plat::FileAssociation escape = a;
    escape.entryName = "../../escape";
    // An entry name that climbs out of the applications folder fails and leaves nothing above the
    // data folder.
    EXPECT_EQ(plat::RegisterFileAssociation(escape), plat::AssociationWrite::kFailed);
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/../escape.desktop"));

    // A relative data folder is not one: the home's is taken.
    TempDir home;
    // HOME is kept so it can be restored at the end, after the test points it at a temporary home.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", "relative/share", 1);
    // A relative XDG_DATA_HOME is ignored in favour of $HOME/.local/share.
    EXPECT_EQ(plat::UserDataFolder(), home.path() + "/.local/share");
    EXPECT_EQ(plat::RegisterFileAssociation(a), plat::AssociationWrite::kWritten);
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/.local/share/applications/test-viewer.desktop"));
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
