// The main window with synthetic capture devices: buttons and function keys by channel
// count, layout buttons, password checks, log and heartbeat, the restart schedule, the free
// space text and the live picture.
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/ports.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "platform/profile/store_log.h"
#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/full_screen_view.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/property_sheet.h"
#include "reboot_fake.h"
#include "resources/server/server_resources.h"
#include "server/app/dvr_app.h"
#include "server/app/clock_overlay_dlg.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server/app/free_space.h"
#include "server/app/main_window.h"
#include "lib/skin/password_dlg.h"
#include "lib/skin/skin_button.h"
#include "lib/skin/skin_picture.h"
#include "server/app/server_skin_layout.h"
#include "server/net/remote_control_server.h"
#include "lib/protocol/video_protocol.h"
#include "server/serial/ptz_frames.h"
#include "server/setup/com_port_dlg.h"
#include "server/program_setup/general_setup_page.h"
#include "server/program_setup/user_setup_page.h"
#include "server/setup/rec_alarm_setup.h"
#include "lib/dayfiles/qd20_reader.h"
#include "pty_head.h"
#include "resources/ids/kova_server.h"
#include "file_size_limit.h"
#include "loopback_listener.h"
#include "server_fixture.h"
#include "ui_support.h"

namespace {

using kova_test::ProcessEventsUntil;
using kova_test::ReadWholeFile;

class MainWindowTest : public kova_test::ServerTest {
protected:
    // Runs the base setup first, then selects the English library and the server's resource
    // module, so every later Start() finds both. Four synthetic devices are the default; a test
    // that wants another count calls UseDevices again before its Start().
    void SetUp() override {
        ServerTest::SetUp();
        kova_test::UseEnglishLibrary();
        plat::SetProgramResources(&KovaServerResources());
        UseDevices(4);
    }
    void TearDown() override {
        // The app, and with it the window and the core, is destroyed before the base teardown
        // runs. Unsetting the variable keeps one test's device count from reaching the next test.
        app_.reset();
        unsetenv("KOVA_SYNTHETIC_DEVICES");
        ServerTest::TearDown();
    }
    static void UseDevices(int devices) {
        // The overwrite flag 1 lets a later call replace an earlier count, as the loop in the
        // first test does. The value only matters at the next Start(), when a new CDvrApp is
        // built.
        setenv("KOVA_SYNTHETIC_DEVICES", std::to_string(devices).c_str(), 1);
    }
    CMainWindow* Start() {
        // The new CDvrApp is built before the one already in app_ is destroyed, so tests that need
        // the old server gone first call app_.reset() before Start().
        app_ = std::make_unique<CDvrApp>();
        // A failed CreateServer is recorded as a test failure, but Start still returns whatever
        // GetMainWindow gives, and callers check that pointer against nullptr.
        EXPECT_TRUE(app_->CreateServer());
        return app_->GetMainWindow();
    }
    // Core and Display both go through the current main window, so they may only be used between a
    // successful Start() and the next app_.reset().
    CDvrCore& Core() { return *app_->GetMainWindow()->GetCore(); }
    CLiveDisplay& Display() { return Core().GetDvrSystem().GetLiveDisplay(); }
    // The configuration file once the window's queued write reached it.
    std::string ConfigText(const std::string& path) {
        ConfigFileOf(Core()).Flush();
        // A file that does not exist reads as empty text, so the tests that remove the file first
        // treat non-empty text as "the command rewrote it".
        return ReadWholeFile(path);
    }

    std::unique_ptr<CDvrApp> app_;
};

// Each case gives a device count, the layout command ids that must exist and the number of camera
// buttons. That number is twice the device count: 2 devices give 4 cameras, 8 devices give 16.
TEST_F(MainWindowTest, ButtonsAndFunctionKeysFollowTheChannelCount) {
    const struct {
        int devices;
        std::vector<int> layouts;
        int cameras;
    } cases[] = {{2, {230, 231}, 4},
                 {4, {230, 231, 232, 233, 234}, 8},
                 {6, {230, 231, 232, 233, 234, 235, 236}, 12},
                 {8, {230, 231, 232, 233, 234, 235, 236, 237}, 16}};
    // Every case builds its own app and resets it at the end of the iteration, so the next
    // UseDevices count takes effect at the next Start().
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        UseDevices(c.devices);
        CMainWindow* w = Start();
        ASSERT_NE(w, nullptr);
        for (int id = 230; id <= 237; ++id) {
            // The check runs both ways: an id in 230..237 must exist exactly when the case lists
            // it. With 2 devices only 230 and 231 exist.
            const bool want = std::find(c.layouts.begin(), c.layouts.end(), id) != c.layouts.end();
            EXPECT_EQ(w->ChildById(id) != nullptr, want) << id;
        }
        // Camera buttons are ids 182 to 197. With 4 devices (8 cameras), ids 182..189 must exist
        // and ids 190..197 must not.
        for (int cam = 0; cam < 16; ++cam) EXPECT_EQ(w->ChildById(182 + cam) != nullptr, cam < c.cameras) << cam;
        // These ids must exist whatever the device count.
        for (int id : {198, 204, 206, 201, 203, 200, 202, 238, 490, 491, 492, 501, 509, 511})
            EXPECT_NE(w->ChildById(id), nullptr) << id;

        // F1..F9 released: a key beyond the channels does nothing; the last one that fits
        // enters full screen with its layout; F1 leaves.
        static constexpr int kNeeded[9] = {0, 0, 0, 8, 8, 12, 12, 12, 16};
        // kNeeded[i] is the camera count that key F(i+1) needs, and kModes[i] is the display mode
        // it selects. The loop walks down from F9. With 4 cameras, F9 needs 16, F8..F6 need 12 and
        // F5 and F4 need 8, so all of them are refused. F3 then needs 0, enters full screen and
        // sets mode 6. With 8 cameras, F5 is the first key that fits and sets mode 4.
        static constexpr int kModes[9] = {-1, 7, 6, 5, 4, 3, 2, 1, 0};
        for (int index = 8; index >= 1; --index) {
            // The first key that fits is checked and ends the walk; every higher key before it
            // must leave both the window and the mode alone.
            if (c.cameras >= kNeeded[index]) {
                QTest::keyClick(w->widget()->windowHandle(), static_cast<Qt::Key>(Qt::Key_F1 + index));
                EXPECT_TRUE(w->IsFullScreen()) << index;
                EXPECT_EQ(Display().GetMode(), kModes[index]) << index;
                break;
            }
            // The mode is read just before each refused key, so the check compares against the
            // state that key found.
            const int mode = Display().GetMode();
            QTest::keyClick(w->widget()->windowHandle(), static_cast<Qt::Key>(Qt::Key_F1 + index));
            EXPECT_FALSE(w->IsFullScreen()) << index;
            EXPECT_EQ(Display().GetMode(), mode) << index;
        }
        // F1 is index 0, whose mode in kModes is -1, and it must take the window out of full
        // screen.
        QTest::keyClick(w->widget()->windowHandle(), Qt::Key_F1);
        EXPECT_FALSE(w->IsFullScreen());
        // Resetting here lets the next case's device count take effect at its own Start().
        app_.reset();
    }
}

TEST_F(MainWindowTest, WithoutCaptureDevicesTheServerDoesNotStart) {
    // With zero devices, CreateServer must fail after message 212, answered OK, has been shown. No
    // main window may exist, and "Start program" must never reach the log.
    UseDevices(0);
    // The script answers modals in the order they are queued. pending() counts the answers that no
    // modal has used yet, so 0 proves the message appeared.
    plat::ModalScript script;
    script.MessageBox(212, plat::IDOK);
    app_ = std::make_unique<CDvrApp>();
    EXPECT_FALSE(app_->CreateServer());
    EXPECT_EQ(app_->GetMainWindow(), nullptr);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(Log().find("Start program"), std::string::npos);
}

// Command 232 picks the six-cell layout and rewrites the file. Command 230 then picks the one-cell
// layout, and a new app has to read that layout back from the file.
TEST_F(MainWindowTest, LayoutButtonSelectsSixCellsAndRewritesTheFile) {
    UseDevices(4);
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // The path is copied once, because ConfigText needs it after each command.
    const std::string path = Core().m_strConfigFilePath;
    const std::string before = ConfigText(path);
    // Mode and user mode must both become 5, and the zoom is cleared to 0.
    w->OnCommand(232);
    EXPECT_EQ(Display().GetMode(), 5);
    EXPECT_EQ(Display().GetUserMode(), 5);
    EXPECT_EQ(Display().GetZoom(), 0);
    EXPECT_NE(ConfigText(path), before);
    w->OnCommand(237 - 7);  // one cell, kept in the file too
    EXPECT_EQ(Display().GetMode(), 7);

    // A later start reads the layout back from the file.
    app_.reset();
    // A fresh app reads the file that the previous run wrote, so the user mode it comes up with
    // proves the save.
    CMainWindow* again = Start();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Display().GetUserMode(), 7);
}

// A change made at the window that cannot be saved is said there, not only in the log.
TEST_F(MainWindowTest, ASaveThatFailsIsShownToTheOperator) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // A 300-character public address is too long for the file's field, so the save fails before
    // anything is written, and the window reports it at once.
    Core().m_strPublicAddress.assign(300, 'a');  // more than the file's field holds: no save
    plat::ModalScript script;
    // One message box is queued, answered OK; its text must name the failure and the configuration
    // file's path.
    script.MessageBox(0, plat::IDOK);
    w->OnCommand(232);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_NE(script.shown()[0].text.find("could not be saved"), std::string::npos) << script.shown()[0].text;
    EXPECT_NE(script.shown()[0].text.find(Core().m_strConfigFilePath), std::string::npos);
    // Cleared so that the next step can serialise normally and only fail at the disk.
    Core().m_strPublicAddress.clear();

    // A full disk fails the write behind the window: it is shown as well, on the window's turn.
    plat::ModalScript later;
    later.MessageBox(0, plat::IDOK);
    {
        // While the limit holds, files may grow to 64 bytes at most, so the write queued by
        // command 233 fails when Flush pushes it out, and Flush returns false.
        kova_test::ScopedFileSizeLimit limit(64);
        w->OnCommand(233);
        EXPECT_FALSE(ConfigFileOf(Core()).Flush());
    }
    // The failure is raised by the writer and shown on the window's own turn, so events are
    // processed until the queued answer has been used.
    EXPECT_TRUE(ProcessEventsUntil([&] { return later.pending() == 0u; }));
    ASSERT_EQ(later.shown().size(), 1u);
    EXPECT_NE(later.shown()[0].text.find("could not be saved"), std::string::npos);

    // In the words of the language library.
    kova_test::TranslatedStrings words({{IDS_CONFIG_SAVE_FAILED, "Nicht gespeichert: %s"}});
    Core().m_strPublicAddress.assign(300, 'a');
    plat::ModalScript translated;
    translated.MessageBox(0, plat::IDOK);
    w->OnCommand(232);
    EXPECT_EQ(translated.pending(), 0u);
    ASSERT_EQ(translated.shown().size(), 1u);
    EXPECT_EQ(translated.shown()[0].text, "Nicht gespeichert: " + Core().m_strConfigFilePath);
    Core().m_strPublicAddress.clear();
}

TEST_F(MainWindowTest, HoverFrameGoesWhenThePointerLeavesTheWindow) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // Window coordinates are the video area's origin, kVideoX and kVideoY, plus the offset inside
    // the video. The display's own CellAt takes that offset alone, here (330, 250).
    w->OnMouseMove(0, {CMainWindow::kVideoX + 330, CMainWindow::kVideoY + 250});
    EXPECT_EQ(Display().GetHoverCell(), Display().CellAt(330, 250));
    ASSERT_NE(Display().GetHoverCell(), -1);
    // A Qt Leave event sent to the window's widget must clear the hover cell back to -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->widget(), &leave);
    EXPECT_EQ(Display().GetHoverCell(), -1);
}

TEST_F(MainWindowTest, EveryButtonAndMenuItemOpensWhatItShould) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const std::string path = Core().m_strConfigFilePath;
    ASSERT_FALSE(path.empty());
    // With cell 0 hovered, the camera-menu commands 1093 to 1096 act on cell 0's channel, which
    // must hold a camera.
    Display().SetHoverCell(0);
    ASSERT_GE(Display().GetCellChannel(0), 0);
    // What each command shows (answered by cancelling it) and whether it rewrites the
    // configuration file. A command that shows something not listed fails the test.
    enum Shows { kNothing, kMessage, kDialog, kSheet };
    // For each case, shows picks which kind of modal is queued; id names the message text or the
    // dialog template; caption matches a property sheet; rewrites says whether the file must be
    // written again.
    struct Case {
        int command;
        Shows shows;
        uint32_t id;          // message text, dialog template
        const char* caption;  // sheet caption
        bool rewrites;
    };
    // Command 1094's sheet is captioned with the hovered camera's name, so the name is read from
    // the camera itself.
    const std::string cameraName = Core().GetDvrSystem().GetCamera(Display().GetCellChannel(0))->GetName();
    std::vector<Case> cases = {
        {198, kMessage, IDS_EXIT_QUESTION, "", false},
        {200, kSheet, 0, "Display Setup", true},  // rewritten after Cancel as well
        {201, kSheet, 0, "Program Setup", false},
        {203, kSheet, 0, "Recording and Alarm Setup", false},
        {204, kNothing, 0, "", false},
        {205, kDialog, IDD_ABOUTBOX, "", false},
        {206, kNothing, 0, "", false},
        {1093, kDialog, IDD_RENAME, "", false},
        {1094, kSheet, 0, cameraName.c_str(), false},
        {1095, kDialog, IDD_PICTURE_ADJUST, "", false},
        {1096, kNothing, 0, "", true},  // the cell is emptied
        {CHANNEL_SHOW_FIRST_COMMAND + 1, kNothing, 0, "", true},
    };
    // Commands 490 to 511 must show nothing and write nothing, because the pad is off in a freshly
    // started server.
    for (int id = 490; id <= 511; ++id) cases.push_back({id, kNothing, 0, "", false});  // the pad is off
    // Layouts 230 to 234 exist with the default four devices, and each one rewrites the file.
    for (int id = 230; id <= 234; ++id) cases.push_back({id, kNothing, 0, "", true});
    for (int id : {202, 238, 182, 189}) cases.push_back({id, kNothing, 0, "", false});  // full screen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The file is removed before each command, so a non-empty file afterwards can only come
        // from that command.
        std::remove(path.c_str());
        // Hover is set again every time so that each camera-menu command finds cell 0 hovered,
        // whatever the previous case did to the cells.
        Display().SetHoverCell(0);
        {
            plat::ModalScript script;
            if (c.shows == kMessage) script.MessageBox(c.id, plat::IDNO);
            if (c.shows == kDialog) script.Dialog(c.id, plat::IDCANCEL);
            if (c.shows == kSheet) script.Sheet(c.caption, [](plat::PropertySheet& s) { s.PressButton(plat::IDCANCEL); });
            w->OnCommand(c.command);
            EXPECT_EQ(script.pending(), 0u) << "expected modal not shown";
        }
        EXPECT_EQ(!ConfigText(path).empty(), c.rewrites);
        // EnterFullScreen is called with the same -1 mode that F1 uses in kModes, to leave full
        // screen so the next case starts from the normal window.
        if (w->IsFullScreen()) w->EnterFullScreen(0, -1, 0);
    }
    // Command 198's exit question was answered No, so the window must still exist after the whole
    // list.
    EXPECT_TRUE(w->IsWindow()) << "the exit question was answered No";
}

TEST_F(MainWindowTest, SetupSheetsCommitAndRewriteTheFile) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const std::string path = Core().m_strConfigFilePath;
    {
        plat::ModalScript script;
        script.Sheet("Program Setup", [](plat::PropertySheet& s) {
            // Page 0 is the general page. Clicking button 2000 and typing the same text into both
            // password fields sets the administrator password to "pin"; OK commits it.
            auto* general = dynamic_cast<CGeneralSetupPage*>(s.GetPage(0));
            ASSERT_NE(general, nullptr);
            general->ClickDlgButton(2000);
            general->SetDlgItemText(IDC_GEN_PASSWORD, "pin");
            general->SetDlgItemText(IDC_GEN_CONFIRM, "pin");
            s.PressButton(plat::IDOK);
        });
        // The file is removed after the script is armed and before the command, so its later
        // content comes from the sheet's OK.
        std::remove(path.c_str());
        w->OnCommand(201);
    }
    EXPECT_FALSE(ConfigText(path).empty());
    // Committing turns on the administrator password and, as checked next, protects minimising.
    EXPECT_EQ(Core().m_bAdminPassword, 1);
    EXPECT_TRUE(Core().IsOperationProtected(CDvrCore::kProtectMinimise));
    {
        // The sheet now asks for the password first.
        plat::ModalScript script;
        // Only the password dialog is queued, and it is cancelled, so the sheet must not follow.
        script.Dialog(CPasswordDlg::kTemplateId, plat::IDCANCEL);
        w->OnCommand(201);
        EXPECT_EQ(script.pending(), 0u);
    }
    {
        plat::ModalScript script;
        // With "pin" entered, the password dialog is followed by the sheet, which is cancelled
        // here.
        script.Dialog(CPasswordDlg::kTemplateId, [](plat::Dialog& d) {
            d.SetDlgItemText(CPasswordDlg::kEditId, "pin");
            d.OnOK();
        });
        script.Sheet("Program Setup", [](plat::PropertySheet& s) { s.PressButton(plat::IDCANCEL); });
        w->OnCommand(201);
        EXPECT_EQ(script.pending(), 0u);
    }
    // Renaming from the camera menu reaches the camera and the file.
    Display().SetHoverCell(0);
    // The channel is recorded first, so the camera can be checked by its channel after the rename.
    const int channel = Display().GetCellChannel(0);
    ASSERT_GE(channel, 0);
    {
        plat::ModalScript script;
        // The new name goes into the rename field, and OK commits it to the camera and to the
        // configuration file.
        script.Dialog(IDD_RENAME, [](plat::Dialog& d) {
            d.SetDlgItemText(IDC_RENAME_NEW, "Gate");
            d.ClickDlgButton(plat::IDOK);
        });
        std::remove(path.c_str());
        w->OnCommand(ID_CHANNEL_RENAME);
    }
    EXPECT_EQ(Core().GetDvrSystem().GetCamera(channel)->GetName(), "Gate");
    EXPECT_NE(ConfigText(path).find("Gate"), std::string::npos);
}

TEST_F(MainWindowTest, WrongOrCancelledPasswordDropsTheOperation) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // The password is switched on and set, then only layout changes are protected, so layout
    // commands must ask before acting.
    Core().m_bAdminPassword = 1;
    ASSERT_TRUE(Core().SetAdminPassword("right one"));
    Core().m_bProtected[CDvrCore::kProtectLayout] = 1;
    const int mode = Display().GetMode();
    auto enter = [](const char* text) {
        return [text](plat::Dialog& d) {
            d.SetDlgItemText(CPasswordDlg::kEditId, text);
            d.OnOK();
        };
    };
    {
        plat::ModalScript script;
        // Two answers in order: a wrong password for command 232 and a cancel for command 233.
        // Neither command may change the mode.
        script.Dialog(CPasswordDlg::kTemplateId, enter("wrong"));
        script.Dialog(CPasswordDlg::kTemplateId, plat::IDCANCEL);
        w->OnCommand(232);
        w->OnCommand(233);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(Display().GetMode(), mode);
    const std::string log = Log();
    // Each refused command logs "Password incorrect."; the cancel logs it as well, which is why
    // the text is searched for a second time after the first hit.
    size_t first = log.find("Password incorrect.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Password incorrect.", first + 1), std::string::npos);
    {
        plat::ModalScript script;
        script.Dialog(CPasswordDlg::kTemplateId, enter("right one"));
        // The right password lets command 232 through, and it sets mode 5.
        w->OnCommand(232);
    }
    EXPECT_EQ(Display().GetMode(), 5);
}

TEST_F(MainWindowTest, AnUnreadableAdminPasswordRefusesWithAMessageInsteadOfAsking) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    Core().m_bAdminPassword = 1;
    ASSERT_TRUE(Core().SetAdminPassword("right one"));
    Core().m_bProtected[CDvrCore::kProtectLayout] = 1;
    // The buffer is the largest size a configuration may take. Save returns the number of bytes it
    // wrote, and only those bytes are loaded back.
    std::vector<uint8_t> blob(CDvrCore::kMaxConfigBytes);
    const int n = Core().Save(blob.data(), blob.size());
    ASSERT_GT(n, 0);
    // Removing the key directory before Load leaves the stored password unreadable, which
    // IsAdminPasswordLost then reports.
    std::filesystem::remove_all(plat::ProtectKeyPath());  // the key is lost
    ASSERT_GT(Core().Load(blob.data(), static_cast<size_t>(n)), 0);
    ASSERT_TRUE(Core().IsAdminPasswordLost());
    const int mode = Display().GetMode();
    {
        plat::ModalScript script;
        // No password prompt: nothing typed could match. The message is the library's.
        kova_test::TranslatedStrings words({{IDS_ADMIN_PASSWORD_LOST, "Kennwort neu setzen."}});
        // Only a message is queued: the protected command shows the translated "lost" message
        // instead of a password prompt, and the mode stays unchanged.
        script.MessageBox(IDS_ADMIN_PASSWORD_LOST, plat::IDOK);
        w->OnCommand(232);
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, "Kennwort neu setzen.");
    }
    EXPECT_EQ(Display().GetMode(), mode);
    // The log also says that the password must be set again.
    EXPECT_NE(Log().find("must be set again"), std::string::npos);
}

// What the start could not use is said in the window and logged, not only replaced by
// defaults: a configured file that is missing (loaded once it comes), and a profile too
// large to read (logged from its first read on, before the core exists).
TEST_F(MainWindowTest, TheWindowSaysWhatTheStartCouldNotUse) {
    // The configured file lies in a "late-disk" folder that does not exist yet, so the start finds
    // the file missing.
    const std::string configured = DataFile("late-disk/site.zlc");
    std::string lateBytes;
    {
        // A separate eight-channel core builds the bytes of the file that arrives later: camera 1
        // is enabled and named "Gate". The core is destroyed with this scope.
        kova_test::SetChannelCount(8);
        plat::BackBuffer buffer;
        CDvrCore source(nullptr, buffer, ServerProfileKey());
        source.GetDvrSystem().GetCamera(1)->SetEnabled(1);
        EXPECT_TRUE(source.GetDvrSystem().GetCamera(1)->SetName("Gate"));
        std::vector<uint8_t> bytes(CDvrCore::kMaxConfigBytes);
        const int n = source.Save(bytes.data(), bytes.size());
        ASSERT_GT(n, 0);
        lateBytes.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(n));
    }
    // The profile points the server at the missing file.
    plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", configured);
    {
        plat::ModalScript script;
        script.MessageBox(0, plat::IDOK);
        CMainWindow* w = Start();
        ASSERT_NE(w, nullptr);
        // The message about the missing file is shown from the event loop, so events are processed
        // until the queued answer is used.
        EXPECT_TRUE(ProcessEventsUntil([&] { return script.pending() == 0; }));
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_NE(script.shown()[0].text.find(configured + " is missing"), std::string::npos) << script.shown()[0].text;
        // With the file missing, camera 1 keeps its default name "CH2".
        EXPECT_EQ(Core().GetDvrSystem().GetCamera(1)->GetName(), "CH2");

        std::filesystem::create_directory(DataFile("late-disk"));
        ASSERT_TRUE(kova_test::WriteWholeFile(configured, lateBytes));
        // Once the folder and the file exist, one tick of the retry timer loads the file. The wait
        // ends, and the profile keeps the configured path.
        w->OnTimer(CMainWindow::kConfigRetryTimer);
        EXPECT_EQ(Core().GetDvrSystem().GetCamera(1)->GetName(), "Gate");
        EXPECT_FALSE(ConfigFileOf(Core()).IsAwaited());
        EXPECT_EQ(plat::Profile(ServerProfileKey()).GetString("", "ConfigFilePath"), configured);
        app_.reset();
    }

    const std::string profile = ProfilePath();
    // A profile of 5 MiB is written in place of the real one, which the start must refuse to read.
    ASSERT_TRUE(kova_test::WriteWholeFile(profile, std::string(5 << 20, '#')));
    std::filesystem::remove(DataFile("Control.log"));
    // Clearing the logger means the profile's first read happens before the program routes the
    // log. The report must still reach the log, ahead of "Start program".
    plat::SetStoreLogger({});  // as in a fresh process: stderr until the program routes it
    plat::ModalScript script;
    script.MessageBox(0, plat::IDOK);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.pending() == 0; }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_NE(script.shown()[0].text.find("The profile " + profile + " cannot be used"), std::string::npos);
    const std::string log = Log();
    EXPECT_NE(log.find("Profile " + profile + " is not read"), std::string::npos) << log;
    // Comparing the two positions proves that the profile report was logged before the start line.
    EXPECT_LT(log.find("Profile " + profile + " is not read"), log.find("Start program")) << log;
    std::filesystem::remove(profile);
}

// A configuration file that is refused, at the start or when an awaited one comes, is said in
// the window with what runs now; a new file takes its place.
TEST_F(MainWindowTest, TheWindowSaysWhenTheConfigurationFileIsRefused) {
    const std::string path = DataFile("site.zlc");
    // The configured path holds text that is not a configuration, so the start refuses it.
    ASSERT_TRUE(kova_test::WriteWholeFile(path, "not a configuration file"));
    plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", path);
    {
        plat::ModalScript script;
        script.MessageBox(0, plat::IDOK);
        ASSERT_NE(Start(), nullptr);
        EXPECT_TRUE(ProcessEventsUntil([&] { return script.pending() == 0; }));
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_NE(script.shown()[0].text.find(path + " was refused"), std::string::npos) << script.shown()[0].text;
        EXPECT_NE(script.shown()[0].text.find("records nothing"), std::string::npos) << script.shown()[0].text;
        // A new file is written in place of the refused one. The text ZELT2INF in it is the sign
        // the test looks for.
        EXPECT_NE(ConfigText(path).find("ZELT2INF"), std::string::npos) << "a new file takes its place";
        app_.reset();
    }

    const std::string late = DataFile("late-disk/site.zlc");
    plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", late);
    plat::ModalScript script;
    // Two answers: one for the missing file at the start and one for the refusal when the damaged
    // file comes.
    script.MessageBox(0, plat::IDOK).MessageBox(0, plat::IDOK);
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // Events are processed until only the second answer is left, that is, until the "missing"
    // message has been shown.
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.pending() == 1; }));
    std::filesystem::create_directory(DataFile("late-disk"));
    ASSERT_TRUE(kova_test::WriteWholeFile(late, "damaged too"));
    // The retry finds the damaged file, refuses it, stops waiting and writes a new file at the
    // same path.
    w->OnTimer(CMainWindow::kConfigRetryTimer);
    EXPECT_TRUE(ProcessEventsUntil([&] { return script.pending() == 0; }));
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_NE(script.shown()[1].text.find(late + " was refused"), std::string::npos) << script.shown()[1].text;
    EXPECT_FALSE(ConfigFileOf(Core()).IsAwaited());
    EXPECT_NE(ConfigText(late).find("ZELT2INF"), std::string::npos);
}

// What the start reports comes after this run's "Start program", not as if the run before had
// said it: a port that a notice receiver on this PC holds (written behind by the remote
// servers) and a configured file that is missing (written at once).
TEST_F(MainWindowTest, WhatTheStartReportsIsLoggedAfterStartProgram) {
    // The listener holds the loopback address on port PortNumber(914), so the remote audio server
    // cannot listen there and must report it.
    kova_test::LoopbackListener receiver([](int) {}, "127.0.0.1", plat::PortNumber(914));
    ASSERT_EQ(receiver.port(), plat::PortNumber(914));
    const std::string configured = DataFile("late-disk") + "/site.zlc";
    plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", configured);
    plat::ModalScript script;
    script.MessageBox(0, plat::IDOK);  // the window says that the file is missing
    ASSERT_NE(Start(), nullptr);
    const std::string taken = "Remote audio server: cannot listen on TCP port " + std::to_string(plat::PortNumber(914));
    // The port report is written to the log later, by the remote servers, so the wait covers both
    // that log line and the message about the missing file.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Log().find(taken) != std::string::npos && script.pending() == 0; }))
        << Log();
    const std::string log = Log();
    ASSERT_NE(log.find("Start program"), std::string::npos) << log;
    // Each report must come after this run's "Start program". find returns the first occurrence,
    // so an earlier line would make the check fail.
    for (const std::string& report : {taken, "The configuration file " + configured + " is missing"}) {
        ASSERT_NE(log.find(report), std::string::npos) << report << "\n" << log;
        EXPECT_LT(log.find("Start program"), log.find(report)) << report << "\n" << log;
    }
}

TEST_F(MainWindowTest, StartAndEndAreLoggedWithTheHeartbeat) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(Log().find("Start program"), std::string::npos);
    // The heartbeat file is four bytes, NUL-padded in these checks. It reads "10" after the start,
    // "11" after one heartbeat tick and "0" after the window is destroyed.
    EXPECT_EQ(ReadWholeFile(DataFile("KOVA.txt")), std::string("10\0\0", 4));
    w->OnTimer(CMainWindow::kHeartbeatTimer);
    EXPECT_EQ(ReadWholeFile(DataFile("KOVA.txt")), std::string("11\0\0", 4));
    // Destroying the window clears the app's main window pointer and logs "End program" after
    // "Start program".
    w->DestroyWindow();
    EXPECT_EQ(app_->GetMainWindow(), nullptr);
    const std::string log = Log();
    ASSERT_NE(log.find("End program"), std::string::npos);
    EXPECT_LT(log.find("Start program"), log.find("End program"));
    EXPECT_EQ(ReadWholeFile(DataFile("KOVA.txt")), std::string("0\0\0\0", 4));
}

TEST_F(MainWindowTest, ExitAsksFirst) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    {
        plat::ModalScript script;
        // Message 144 answered No keeps the window; the same message answered Yes destroys it.
        script.MessageBox(144, plat::IDNO);
        w->OnCommand(198);
    }
    ASSERT_EQ(app_->GetMainWindow(), w);
    {
        plat::ModalScript script;
        script.MessageBox(144, plat::IDYES);
        w->OnCommand(198);
    }
    EXPECT_EQ(app_->GetMainWindow(), nullptr);
}

TEST_F(MainWindowTest, RestartScheduleRequestsTheRebootOnlyWhenDue) {
    const int64_t T = 1'700'000'000;
    int64_t now = T - 100;
    // The test clock returns the current value of now, so changing now moves the clock that the
    // window sees.
    plat::SetClockForTest([&] { return plat::WallTime{now, 0}; });
    struct Case {
        const char* what;
        int64_t at;
        bool permitted, accepted;
        int requests;
        bool windowLeft;
    };
    // With restarts every 6 hours from T, a tick at T + 6 h asks for one reboot. A tick at T + 10
    // s, a tick at T + 6 h + 30 s and a tick that is not permitted ask for none. A refused request
    // still counts as one call.
    const Case cases[] = {
        {"before T + 30 s", T + 10, true, true, 0, true},
        {"at T + 6 h", T + 6 * 3600, true, true, 1, false},
        {"at T + 6 h + 30 s", T + 6 * 3600 + 30, true, true, 0, true},
        {"not permitted", T + 6 * 3600, false, true, 0, true},
        {"request fails", T + 6 * 3600, true, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server starts at T - 100 s, before the schedule's start, and only the timer tick
        // sees the case's time.
        now = T - 100;
        kova_test::RebootFake fake;
        fake.permitted = [&] { return c.permitted; };
        fake.request = [&] { return c.accepted; };
        // The guard installs the fake for this iteration, so the window's permission checks and
        // reboot requests reach the lambdas above.
        kova_test::ScopedRebootFake guard(fake);
        CMainWindow* w = Start();
        ASSERT_NE(w, nullptr);
        Core().m_bAutoReBoot = 1;
        Core().m_nPerHour = 6;
        Core().m_dwMixStartTime = static_cast<int>(T);
        now = c.at;
        w->OnTimer(CMainWindow::kRestartTimer);
        EXPECT_EQ(fake.requestCalls, c.requests);
        // The window must still be there only when no reboot was requested.
        if (c.windowLeft && c.requests == 0) {
            EXPECT_EQ(app_->GetMainWindow(), w);
        }
        // When the request is refused, the app builds a fresh server in place of the old one, and
        // counts that restart.
        if (!c.accepted) {
            // The PC would not restart: a fresh server runs instead.
            EXPECT_TRUE(ProcessEventsUntil([&] { return app_->GetMainWindow() != nullptr; }));
            EXPECT_EQ(app_->RestartsAfterFailedReboot(), 1);
        }
        if (!c.windowLeft) {
            EXPECT_EQ(app_->GetMainWindow(), nullptr);
        }
        if (!c.permitted) {
            // A restart that is not permitted is logged as skipped.
            EXPECT_NE(Log().find("Scheduled restart skipped"), std::string::npos);
        }
        app_.reset();
    }
    // Restores the real clock for the tests that follow.
    plat::SetClockForTest({});
}

TEST_F(MainWindowTest, RightClickInFullScreenReturnsAndKeepsTheClockPosition) {
    UseDevices(4);
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const int mode = Display().GetMode();
    // Command 238 enters full screen and keeps the current layout.
    w->OnCommand(238);
    ASSERT_TRUE(w->IsFullScreen());
    ASSERT_NE(w->GetFullScreenView(), nullptr);
    EXPECT_TRUE(w->GetFullScreenView()->widget()->isFullScreen());
    // The whole screen the window is on, whether or not a window manager acts on the state.
    EXPECT_EQ(w->GetFullScreenView()->widget()->geometry(), w->widget()->screen()->geometry());
    EXPECT_EQ(QCursor::pos(w->widget()->screen()), w->widget()->screen()->geometry().topLeft());
    EXPECT_EQ(Display().GetMode(), mode);
    // A layout key in full screen changes the mode. The right click then restores the layout that
    // was in use before full screen.
    w->OnLayoutKey(4);  // another layout while in full screen
    EXPECT_EQ(Display().GetMode(), 4);
    w->OnRButtonUp(0, {100, 100});
    EXPECT_FALSE(w->IsFullScreen());
    EXPECT_EQ(w->GetFullScreenView(), nullptr);
    EXPECT_EQ(Display().GetMode(), mode) << "the layout before full screen comes back";
    // Leaving full screen stores the clock's position in the profile, and the stored value must
    // equal the core's.
    plat::Profile profile(ServerProfileKey());
    EXPECT_EQ(profile.GetInt("", "ZoomDlgPosX", -1), Core().m_nZoomDlgPosX);
    EXPECT_EQ(profile.GetInt("", "ZoomDlgPosY", -1), Core().m_nZoomDlgPosY);
}

TEST_F(MainWindowTest, NoFullScreenWhileAModalOfTheWindowIsOpen) {
    // F9 pressed and the full-screen button's command while the recording sheet is open: the
    // sheet stays in front of a window that is not in full screen.
    UseDevices(8);
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const int mode = Display().GetMode();
    plat::ModalScript script;
    script.Sheet("Recording and Alarm Setup", [&](plat::PropertySheet& s) {
        // F9 is sent to the sheet's window, and neither it nor command 238 may enter full screen
        // while the sheet is open.
        QTest::keyClick(s.widget()->windowHandle(), Qt::Key_F9);
        EXPECT_FALSE(w->IsFullScreen());
        w->OnCommand(238);
        EXPECT_FALSE(w->IsFullScreen());
        EXPECT_EQ(w->GetFullScreenView(), nullptr);
        s.PressButton(plat::IDCANCEL);
    });
    w->OnCommand(203);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(Display().GetMode(), mode);

    // In full screen, a right click waits while a modal of the window (the about box) is open.
    QTest::keyClick(w->widget()->windowHandle(), Qt::Key_F9);
    ASSERT_TRUE(w->IsFullScreen());
    script.Dialog(IDD_ABOUTBOX, [&](plat::Dialog& d) {
        // A right click while the about box is open must leave full screen in place; the click
        // after the box closes leaves it.
        w->OnRButtonUp(0, {100, 100});
        EXPECT_TRUE(w->IsFullScreen()) << "the right click waits for the modal";
        d.EndDialog(plat::IDOK);
    });
    w->OnCommand(205);
    EXPECT_EQ(script.pending(), 0u);
    w->OnRButtonUp(0, {100, 100});
    EXPECT_FALSE(w->IsFullScreen());
}

// The snapshot's Save As (a middle click on a cell) is a modal of the window like the setup
// sheets: F2 and the full-screen button wait for it, so full screen cannot cover it.
TEST_F(MainWindowTest, TheSnapshotsSaveAsKeepsFullScreenAway) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // The hook answers only file dialogs: it counts each one, runs act while the dialog is open,
    // and cancels it. Any other modal is left unanswered by this hook.
    struct SaveAs : plat::ModalHook {
        std::function<void()> act;
        int asked = 0;
        std::optional<plat::ModalReply> Answer(plat::ModalRequest& request) override {
            if (request.kind != plat::ModalKind::FileDialog) return std::nullopt;
            ++asked;
            act();
            plat::ModalReply cancel;
            cancel.result = plat::IDCANCEL;
            return cancel;
        }
    } saveAs;
    saveAs.act = [&] {
        EXPECT_TRUE(w->HasModalRun());
        QTest::keyClick(w->widget()->windowHandle(), Qt::Key_F2);
        EXPECT_FALSE(w->IsFullScreen());
        w->OnCommand(238);
        EXPECT_FALSE(w->IsFullScreen());
    };
    plat::ModalHook* previous = plat::GetModalHook();
    plat::SetModalHook(&saveAs);
    // A point 40 pixels into the video area lies in cell 0; a middle click there opens the
    // snapshot's Save As.
    const QPoint cell(CMainWindow::kVideoX + 40, CMainWindow::kVideoY + 40);
    QTest::mouseClick(w->widget(), Qt::MiddleButton, {}, cell);
    EXPECT_EQ(saveAs.asked, 1);
    EXPECT_FALSE(w->HasModalRun());
    // After the dialog is gone, F2 enters full screen.
    QTest::keyClick(w->widget()->windowHandle(), Qt::Key_F2);
    EXPECT_TRUE(w->IsFullScreen()) << "once the dialog is gone";

    // A snapshot taken in full screen: the dialog shows over the full-screen view, not
    // unseen behind it.
    QWidget* view = w->GetFullScreenView()->widget();
    saveAs.act = [&] {
        EXPECT_TRUE(w->HasModalRun());
        // While the dialog for a snapshot taken in full screen is open, its parent is the
        // full-screen view.
        EXPECT_EQ(w->ModalParentWidget(), view);
    };
    QTest::mouseClick(view, Qt::MiddleButton, {}, view->rect().center());
    EXPECT_EQ(saveAs.asked, 2);
    plat::SetModalHook(previous);
    // Layout key 0 leaves full screen, and the modal parent goes back to the window's own widget.
    w->OnLayoutKey(0);
    EXPECT_EQ(w->ModalParentWidget(), w->widget());
}

TEST_F(MainWindowTest, AButtonUnderThePointerIsNotLitAfterFullScreen) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    auto* program = dynamic_cast<CSkinButton*>(w->ChildById(201));
    ASSERT_NE(program, nullptr);
    const plat::Rect r = program->GetClientRect();
    // Moving the pointer to the middle of button 201 lights the button and gives it hover capture.
    QTest::mouseMove(program->widget(), QPoint(r.Width() / 2, r.Height() / 2));
    ASSERT_TRUE(program->HoldsHoverCapture()) << "lit under the pointer";
    QTest::keyClick(w->widget()->windowHandle(), Qt::Key_F2);
    ASSERT_TRUE(w->IsFullScreen());
    // Leaving full screen must release the capture and return the button to its normal state.
    w->OnLayoutKey(0);
    ASSERT_FALSE(w->IsFullScreen());
    EXPECT_FALSE(program->HoldsHoverCapture());
    EXPECT_EQ(program->GetState(), CSkinButton::kNormal);
}

// The tour cycles the cameras through every cell in full screen; the operator's own
// arrangement of the cells is back once the tour is left, by the key or by a right click.
TEST_F(MainWindowTest, LeavingTheTourRestoresTheWindowsCells) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    auto* tour = dynamic_cast<CSkinButton*>(w->ChildById(202));
    ASSERT_NE(tour, nullptr);
    const int mode = Display().GetMode();
    // Cell 0 is swapped with cell 3 in the current layout, and cells 1 and 2 in mode 6. The map
    // saved before the tour holds both arrangements.
    ASSERT_TRUE(Display().SwapCells(0, 3));  // cells the operator dragged: 3 1 2 0
    Display().SetMode(6);
    ASSERT_TRUE(Display().SwapCells(1, 2));
    Display().SetMode(mode);
    const CLiveDisplay::CellMap before = Display().GetCellMap();
    ASSERT_EQ(Display().GetCellChannel(0), 3);

    // The tour is entered twice: it is left once by F1 and once by a right click on the view.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "left by F1" : "left by a right click");
        const plat::Rect r = tour->GetClientRect();
        // A click in the middle of button 202 starts the tour, which enters full screen.
        QTest::mouseClick(tour->widget(), Qt::LeftButton, {}, QPoint(r.Width() / 2, r.Height() / 2));
        ASSERT_TRUE(ProcessEventsUntil([&] { return w->IsFullScreen(); }));
        // The first step of the cycle refills the layout from the camera after the one in cell 0.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Display().GetCellChannel(0) != 3; }));
        QWidget* view = w->GetFullScreenView() ? w->GetFullScreenView()->widget() : nullptr;
        ASSERT_NE(view, nullptr);
        if (byKey) {
            QTest::keyClick(view->windowHandle(), Qt::Key_F1);
        } else {
            QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
        }
        ASSERT_FALSE(w->IsFullScreen());
        EXPECT_EQ(Display().GetMode(), mode);
        // Whichever way the tour is left, the mode, the stopped cycle and the saved cell map must
        // all come back.
        EXPECT_EQ(Display().GetAutoCycle(), 0);
        EXPECT_EQ(Display().GetCellMap(), before);
    }
}

TEST_F(MainWindowTest, PtzPadSendsOnTheChosenPortInItsProtocol) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    kova_test::PtyHead heads[2];
    ASSERT_TRUE(heads[0].ok() && heads[1].ok());
    // The first seam lists two ports backed by the two pseudo-terminals. The second seam returns
    // as soon as a pause is asked for, unless stopped.
    Core().GetPtzController().SetSeams(
        [&heads] {
            return std::vector<plat::ComPort>{{"COM1", heads[0].path()}, {"COM2", heads[1].path()}};
        },
        [](int, plat::Event& stop) { return !stop.IsSet(); });  // pauses are not waited out here
    // Port 0 uses protocol 0 and port 1 uses protocol 1, so the frames sent depend on the chosen
    // port.
    Core().m_nPtzPortProtocol = {0, 1, 0, 0};
    Core().m_nPtzSelectedPort = 1;
    w->OnCommand(501);
    Core().GetPtzController().WaitIdle();
    // With the pad off, the command writes nothing to the selected port.
    EXPECT_TRUE(heads[1].Drain().empty()) << "the pad is off until the general page switches it on";

    Core().m_bPtzEnable = 1;
    w->GetSpeedSlider().SetPos(6);
    // Command 511 takes the slider's position, 6, as the pad's speed.
    w->OnCommand(511);
    EXPECT_EQ(Core().m_nPtzSpeed, 6);
    struct Case {
        int selected, button;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {1, 501, {0x01, 0x04, 0xB6}},  // up, three-byte frames at speed 6
        {1, 509, {0x01, 0x00, 0xC7}},  // centre
        {0, 507, {0x06, 0xF1, 0x18, 0x01, 0x06, 0xE8, 0x06, 0xF1, 0x13, 0x00, 0x00, 0xE4}},  // left
        {0, 491, {0x06, 0xF1, 0x24, 0x00, 0x00, 0xD3, 0x06, 0xF1, 0x24, 0x04, 0x00, 0xD7}},  // lens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Core().m_nPtzSelectedPort = c.selected;
        w->OnCommand(c.button);
        Core().GetPtzController().WaitIdle();
        // Each case reads exactly the expected bytes from the chosen port and finds the other port
        // empty. The port and protocol in use follow the selection.
        EXPECT_EQ(heads[c.selected].Read(c.bytes.size()), c.bytes);
        EXPECT_TRUE(heads[1 - c.selected].Drain().empty());
        EXPECT_EQ(Core().m_nPtzPort, c.selected);
        EXPECT_EQ(Core().m_nPtzProtocol, Core().m_nPtzPortProtocol[static_cast<size_t>(c.selected)]);
    }
}

// A blocking loopback connection to `port`; -1 when it cannot be made.
static int ConnectLoopback(int port) {
    // SOCK_CLOEXEC keeps the socket out of child processes. If socket() fails, fd is -1, connect
    // is skipped and -1 is returned without a close.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The command port's letters reach the same sender as the pad, once the address holds a
// logged-in video session.
TEST_F(MainWindowTest, CommandPortLetterSendsThroughTheSameSender) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(ServerServicesOf(Core()).GetCommandServer(), nullptr);
    kova_test::PtyHead heads[2];
    ASSERT_TRUE(heads[0].ok() && heads[1].ok());
    Core().GetPtzController().SetSeams(
        [&heads] {
            return std::vector<plat::ComPort>{{"COM1", heads[0].path()}, {"COM2", heads[1].path()}};
        },
        [](int, plat::Event& stop) { return !stop.IsSet(); });
    Core().m_bPtzEnable = 1;
    Core().m_nPtzProtocol = 1;
    Core().m_nPtzPort = 1;
    // A user with remote viewing rights, so the video request below logs in.
    ASSERT_TRUE(Core().GetUserList().AddUser("viewer", "see", UserAccount::kRemoteView));

    const int video = ConnectLoopback(ServerServicesOf(Core()).GetRemoteServer().VideoPort());
    ASSERT_GE(video, 0);
    uint8_t request[video_protocol::kRequestBytes];
    // The request carries the user's name and password; the viewer's address is listed once the
    // login is accepted.
    video_protocol::WriteRequest(request, "viewer", "see", 0);
    ASSERT_EQ(::send(video, request, sizeof request, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof request));
    ASSERT_TRUE(kova_test::ProcessEventsUntil(
        [&] { return ServerServicesOf(Core()).GetRemoteServer().GetViewerPeers().Contains("127.0.0.1"); }));

    const int commands = ConnectLoopback(ServerServicesOf(Core()).GetCommandServer()->Port());
    ASSERT_GE(commands, 0);
    // One letter "w" on the command port must produce the same frames as the pad's up command, at
    // the remote server's start speed and with protocol 1.
    ASSERT_EQ(::send(commands, "w", 1, MSG_NOSIGNAL), 1);
    std::vector<uint8_t> expected;
    // Each step contributes only its first size bytes, and the steps are joined in order.
    for (const PtzStep& step : PtzSequence(1, kPtzUp, CRemoteControlServer::kStartSpeed))
        expected.insert(expected.end(), step.bytes.begin(), step.bytes.begin() + step.size);
    ASSERT_FALSE(expected.empty());
    std::vector<uint8_t> got;
    // Bytes come from the port in pieces, so the loop gathers them until at least the expected
    // count has arrived.
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] {
        const std::vector<uint8_t> more = heads[1].Drain();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(heads[0].Drain().empty());
    ::close(commands);
    ::close(video);
}

// Whether something listens on loopback `port` now.
static bool Listening(int port) {
    // A successful connection is closed at once; only whether it could be made is returned.
    const int fd = ConnectLoopback(port);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// While the user page is open only the viewing ports are shut: browser viewers keep the web
// page and the command port. Clearing the servers switch ends the web page, never port 81.
TEST_F(MainWindowTest, TheUserPageShutsOnlyTheViewingPorts) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Core().m_bRemoteControl, 1);
    // The five ports come from PortNumber, so the test follows whatever mapping it applies.
    const int web = plat::PortNumber(80), commands = plat::PortNumber(81), video = plat::PortNumber(912),
              settings = plat::PortNumber(913), audio = plat::PortNumber(914);
    // The lambda finds the user page among the sheet's pages, makes it active and returns it, or
    // returns nullptr when there is none.
    auto onUserPage = [](plat::PropertySheet& s) -> CUserSetupPage* {
        for (int i = 0; i < s.GetPageCount(); ++i)
            if (auto* page = dynamic_cast<CUserSetupPage*>(s.GetPage(i))) {
                EXPECT_TRUE(s.SetActivePage(i));
                return page;
            }
        return nullptr;
    };
    for (int port : {web, commands, video, settings, audio}) EXPECT_TRUE(Listening(port)) << port;
    {
        plat::ModalScript script;
        script.Sheet("Program Setup", [&](plat::PropertySheet& s) {
            CUserSetupPage* page = onUserPage(s);
            ASSERT_NE(page, nullptr);
            // While the page is open the video, settings and audio ports are closed, and the web
            // and command ports keep listening.
            for (int port : {video, settings, audio}) EXPECT_FALSE(Listening(port)) << port << " while the page is open";
            for (int port : {web, commands}) EXPECT_TRUE(Listening(port)) << port << " while the page is open";
            QWidget* servers = page->GetDlgItem(IDC_USER_SERVERS);
            ASSERT_NE(servers, nullptr);
            // A click 6 pixels in from the left of the servers box clears its check.
            QTest::mouseClick(servers, Qt::LeftButton, {}, QPoint(6, servers->height() / 2));
            EXPECT_EQ(page->IsDlgButtonChecked(IDC_USER_SERVERS), 0);
            s.PressButton(plat::IDOK);
        });
        w->OnCommand(201);
        EXPECT_EQ(script.pending(), 0u);
    }
    // OK with the box cleared turns remote control off, removes the HTTP server and closes the web
    // port, but the command port stays open.
    EXPECT_EQ(Core().m_bRemoteControl, 0);
    EXPECT_EQ(ServerServicesOf(Core()).GetHttpServer(), nullptr);
    for (int port : {web, video, settings, audio}) EXPECT_FALSE(Listening(port)) << port << " after the switch was cleared";
    EXPECT_TRUE(Listening(commands)) << "the command port is not switched by the user page";
    {
        plat::ModalScript script;
        script.Sheet("Program Setup", [&](plat::PropertySheet& s) {
            CUserSetupPage* page = onUserPage(s);
            ASSERT_NE(page, nullptr);
            QWidget* servers = page->GetDlgItem(IDC_USER_SERVERS);
            // Clicking the box again and pressing OK opens all five ports again.
            QTest::mouseClick(servers, Qt::LeftButton, {}, QPoint(6, servers->height() / 2));
            s.PressButton(plat::IDOK);
        });
        w->OnCommand(201);
        EXPECT_EQ(script.pending(), 0u);
    }
    for (int port : {web, commands, video, settings, audio}) EXPECT_TRUE(Listening(port)) << port << " switched on again";
}

TEST_F(MainWindowTest, PtzPortDialogStoresTheChoiceOnlyOnOk) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    const std::string path = Core().m_strConfigFilePath;
    ASSERT_FALSE(path.empty());
    // The stored port is 2, so the dialog should show 2 selected when it opens.
    Core().m_nPtzSelectedPort = 2;
    {
        plat::ModalScript script;  // no answer: the dialog must not open while the pad is off
        w->OnCommand(492);
    }
    Core().m_bPtzEnable = 1;
    struct Case {
        const char* what;
        std::function<void(plat::Dialog&)> act;
        int port;
        bool rewrites;
    };
    // Cancel keeps port 2 and writes nothing. Choosing item 3 stores 3 and rewrites the file. OK
    // with nothing chosen keeps 3 but still rewrites the file.
    const std::vector<Case> cases = {
        {"cancel", [](plat::Dialog& d) { d.OnCancel(); }, 2, false},
        {"choose", [](plat::Dialog& d) {
             EXPECT_EQ(d.GetCurSel(IDC_PTZ_PORT), 2) << "the stored port is shown";
             EXPECT_EQ(d.GetItemCount(IDC_PTZ_PORT), 4);
             d.ChooseItem(IDC_PTZ_PORT, 3);
             d.OnOK();
         }, 3, true},
        {"nothing chosen", [](plat::Dialog& d) {
             d.SetCurSel(IDC_PTZ_PORT, -1);
             d.OnOK();
         }, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        plat::ModalScript script;
        script.Dialog(IDD_PTZ_PORT, c.act);
        w->OnCommand(492);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(Core().m_nPtzSelectedPort, c.port);
        EXPECT_EQ(!ConfigText(path).empty(), c.rewrites);
    }
}

TEST_F(MainWindowTest, FullScreenShowsTheClockOverlayWithTheTime) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    CClockOverlayDlg* clock = w->GetClockOverlay();
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->IsWindowVisible());
    // The clock overlay is placed at the core's stored position (40, 30) when full screen is
    // entered.
    Core().m_nZoomDlgPosX = 40;
    Core().m_nZoomDlgPosY = 30;
    w->OnCommand(238);
    ASSERT_TRUE(w->IsFullScreen());
    EXPECT_TRUE(clock->IsWindowVisible());
    EXPECT_EQ(clock->GetWindowRect().left, 40);
    EXPECT_EQ(clock->GetWindowRect().top, 30);
    // The text is two digits, slash, two digits, then a time in hh:mm:ss.
    EXPECT_THAT(clock->GetWindowText(), testing::MatchesRegex("[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    // Leaving full screen hides the overlay again.
    w->OnLayoutKey(0);
    EXPECT_FALSE(clock->IsWindowVisible());
}

TEST(FullScreenVideo, LargestWholeScaleCentred) {
    const struct {
        int width, height;
        plat::Rect video;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {800, 600, {80, 60, 720, 540}},
        {1280, 1024, {0, 32, 1280, 992}},
        {1920, 1080, {320, 60, 1600, 1020}},
        {3840, 2160, {640, 120, 3200, 2040}},
        {600, 400, {-20, -40, 620, 440}},  // smaller than the area: scale 1, centred
    };
    // The video is 640×480 times the largest whole scale that fits, centred on the screen. For
    // 1920×1080 the scale is 2, giving 1280×960, with left edge (1920-1280)/2 = 320 and top edge
    // (1080-960)/2 = 60. For 3840×2160 the scale is 4, giving 2560×1920 at (640, 120). At 600×400
    // the scale stays 1, so the edges go negative.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const plat::Rect r = CMainWindow::FullScreenVideoRect(c.width, c.height);
        EXPECT_EQ(r.left, c.video.left);
        EXPECT_EQ(r.top, c.video.top);
        EXPECT_EQ(r.right, c.video.right);
        EXPECT_EQ(r.bottom, c.video.bottom);
    }
}

TEST(ServerSkin, ClockPanelHoldsTheDrawnBoxesAndNoButtonCoversThem) {
    const plat::ResourceModule* module = &KovaServerResources();
    const uint8_t* background = FindSkinPicture(module, "Origin", server_skin::kBackgroundId,
                                                size_t{server_skin::kWidth} * server_skin::kHeight * 3);
    ASSERT_NE(background, nullptr);
    // Pixels are three bytes each, stored row by row at the skin's width. A panel pixel must hold
    // exactly 0, 0, 1.
    auto panelBlack = [&](int x, int y) {
        const uint8_t* p = background + (static_cast<size_t>(y) * server_skin::kWidth + x) * 3;
        return p[0] == 0 && p[1] == 0 && p[2] == 1;
    };
    // The date, time and free-space boxes that the window paints.
    const plat::Rect boxes[] = {{676, 400, 767, 422}, {676, 422, 767, 447}, {680, 447, 771, 472}};
    // Every pixel of the three boxes must be panel colour.
    for (const plat::Rect& b : boxes)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) ASSERT_TRUE(panelBlack(x, y)) << x << "," << y;
    // No button shows a pixel over them (key-coloured pixels are cut out of a button).
    for (const auto& s : server_skin::kFixedButtons) {
        const uint8_t* picture = FindSkinPicture(module, "Origin", static_cast<uint32_t>(s.id),
                                                 static_cast<size_t>(s.width) * s.height * 3);
        ASSERT_NE(picture, nullptr) << s.id;
        // Only the part of each button that overlaps a box is checked. There every pixel must be
        // the button's key colour, which is cut out when the button is drawn.
        for (const plat::Rect& b : boxes)
            for (int y = std::max(b.top, s.y); y < std::min(b.bottom, s.y + s.height); ++y)
                for (int x = std::max(b.left, s.x); x < std::min(b.right, s.x + s.width); ++x) {
                    const uint8_t* p = picture + (static_cast<size_t>(y - s.y) * s.width + (x - s.x)) * 3;
                    EXPECT_TRUE(p[0] == s.keyR && p[1] == s.keyG && p[2] == s.keyB)
                        << "button " << s.id << " at " << x << "," << y;
                }
    }
}

TEST(FreeSpace, FiguresAndFormats) {
    // 1536 MiB shows as 1.5 GB, but 1024 MiB shows as 1024.0 MB. Gigabytes start above 1024 MiB,
    // so 1025 MiB plus 5 bytes already gives 1.00GB.
    EXPECT_EQ(FormatFreeSpace(1536ull << 20, "%.1f %s free"), "1.5 GB free");
    EXPECT_EQ(FormatFreeSpace(1024ull << 20, "%.1f %s free"), "1024.0 MB free");
    EXPECT_EQ(FormatFreeSpace((1025ull << 20) + 5, "%.2f%s"), "1.00GB");
    const FreeSpaceFigure gb = FreeSpaceOf(1536ull << 20);
    EXPECT_DOUBLE_EQ(gb.value, 1.5);
    EXPECT_STREQ(gb.unit, "GB");
    const FreeSpaceFigure mb = FreeSpaceOf(1024ull << 20);
    EXPECT_DOUBLE_EQ(mb.value, 1024.0);
    EXPECT_STREQ(mb.unit, "MB");
    // A format that does not take exactly a double and then a text is not used.
    for (const char* bad : {"%d %s", "%s %f", "%.1f", "%.1f %s %s", "%.1f %n", "%*.1f %s", "%.1f %s %"})
        EXPECT_EQ(FormatFreeSpace(1536ull << 20, bad), "1.5 GB") << bad;
    // An escaped %% is allowed and prints a single percent sign.
    EXPECT_EQ(FormatFreeSpace(1536ull << 20, "100%% %g %s"), "100% 1.5 GB");
}

TEST_F(MainWindowTest, NothingIsDrawnWhileMinimisedAndTheCellsCatchUpWhenShown) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    w->ShowWindow(plat::SW_SHOWMINIMIZED);
    ASSERT_TRUE(w->IsIconic());
    // A clock tick while the window is minimised pauses the display's drawing.
    w->OnTimer(CMainWindow::kClockTimer);
    ASSERT_TRUE(Display().IsDrawingPaused());
    const plat::COLORREF marker = plat::Rgb(1, 2, 3);
    plat::BackBuffer& buffer = w->GetBackBuffer();
    {
        std::lock_guard<std::mutex> hold(buffer.lock());
        // A marker colour is painted over the buffer under its lock; a camera frame drawn while
        // paused must leave it in place.
        plat::Dc(buffer.surface()).FillSolidRect({0, 0, 640, 480}, marker);
    }
    const int channel = Display().GetCellChannel(0);
    ASSERT_GE(channel, 0);
    Display().DrawChannel(*Core().GetDvrSystem().GetCamera(channel), channel, static_cast<int>(plat::TickCount()));
    {
        std::lock_guard<std::mutex> hold(buffer.lock());
        EXPECT_EQ(buffer.surface().PixelAt(50, 50), marker);
    }
    w->ShowWindow(plat::SW_RESTORE);
    // After restoring, the next clock tick resumes drawing and the cells are redrawn over the
    // marker.
    w->OnTimer(CMainWindow::kClockTimer);  // or its first paint, whichever comes first
    EXPECT_FALSE(Display().IsDrawingPaused());
    std::lock_guard<std::mutex> hold(buffer.lock());
    EXPECT_NE(buffer.surface().PixelAt(50, 50), marker);
}

TEST_F(MainWindowTest, ShowsSixteenLiveCamerasWithClockAndFreeSpace) {
    UseDevices(8);
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    // With 8 devices the default layout is mode 0, with 16 cells.
    EXPECT_EQ(Display().GetMode(), 0);
    EXPECT_FALSE(w->GetFreeSpaceText().empty());
    // Wait until every cell has drawn a frame that is not one flat colour.
    auto cellLive = [&](const QImage& shot, int cell) {
        const plat::Rect r = CLiveDisplay::CellRect(0, cell);
        // The sample starts 20 rows below the cell's top and stays 2 pixels inside its edges. A
        // cell counts as live as soon as one sampled pixel, taken every third row and column,
        // differs from the first.
        const QRgb first = shot.pixel(CMainWindow::kVideoX + r.left + 5, CMainWindow::kVideoY + r.top + 20);
        for (int y = r.top + 20; y < r.bottom - 2; y += 3)
            for (int x = r.left + 2; x < r.right - 2; x += 3)
                if (shot.pixel(CMainWindow::kVideoX + x, CMainWindow::kVideoY + y) != first) return true;
        return false;
    };
    QImage shot;
    const bool live = ProcessEventsUntil([&] {
        shot = w->widget()->grab().toImage();
        for (int cell = 0; cell < 16; ++cell)
            if (!cellLive(shot, cell)) return false;
        return true;
    });
    // When KOVA_SCREENSHOT names a file, the last grabbed picture is saved there.
    if (const char* out = std::getenv("KOVA_SCREENSHOT")) shot.save(QString::fromLocal8Bit(out));
    EXPECT_TRUE(live);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, RecordButtonTurnsOnContinuousRecordingIntoAReadableDayFile) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    kova_test::TempDir videos;
    const std::string path = Core().m_strConfigFilePath;
    ASSERT_FALSE(path.empty());
    std::remove(path.c_str());
    CCamera& camera = *Core().GetDvrSystem().GetCamera(0);
    ASSERT_TRUE(camera.IsEnabled());
    {
        plat::ModalScript script;
        // The active page opens on camera 0. Recording and continuous recording are switched on
        // there, and the queued folder answer adds the temporary folder to record into.
        script.Sheet("Recording and Alarm Setup", [&](plat::PropertySheet& s) {
            auto* page = dynamic_cast<CRecSetupPage*>(s.GetActivePage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->GetCurSel(IDC_CAMERA_LIST), 0);
            page->ClickDlgButton(IDC_REC_ENABLE);
            page->ClickDlgButton(IDC_REC_CONTINUOUS);
            script.Folder(videos.path());
            page->ClickDlgButton(IDC_PAGE_ADD_FOLDER);
            s.PressButton(plat::IDOK);
        });
        w->OnCommand(203);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_NE(Log().find("Program configurate"), std::string::npos);
    EXPECT_FALSE(ConfigText(path).empty()) << "OK rewrites the configuration file";
    const RecorderSettings settings = camera.GetRecorder().GetSettings();
    EXPECT_EQ(settings.enabled, 1);
    EXPECT_EQ(settings.continuous, 1);

    // The capture keeps delivering frames; what the recorder gathered goes to disk on a flush.
    std::string dayFile;
    int frames = 0;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        // Flush and WaitForWrites push the recorder's gathered frames to disk before the folder is
        // scanned.
        camera.GetRecorder().Flush();
        camera.GetRecorder().WaitForWrites();
        for (const auto& entry : std::filesystem::directory_iterator(videos.path())) {
            const std::string name = entry.path().string();
            // Index files, and names shorter than four characters, are skipped; the loop stops at
            // the first file that opens and holds frames.
            if (name.size() < 4 || name.substr(name.size() - 4) == ".idx") continue;
            CQd20Reader reader;
            if (reader.Open(name) == 1 && reader.GetFrameCount() > 0) {
                dayFile = name;
                frames = reader.GetFrameCount();
                return true;
            }
        }
        return false;
    }));
    ASSERT_FALSE(dayFile.empty());
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(dayFile), 1);
    std::vector<uint8_t> picture(CCamera::kFrameBytes);
    FrameInfo info{};
    // The last frame, at index frames - 1, must decode to a picture 320 pixels wide.
    ASSERT_EQ(reader.ReadFrame(frames - 1, &info, picture.data()), 1);
    EXPECT_TRUE(reader.PictureDecoded());
    EXPECT_EQ(info.width, 320);
}

TEST_F(MainWindowTest, ProtectedRecordSetupAsksForThePasswordFirst) {
    CMainWindow* w = Start();
    ASSERT_NE(w, nullptr);
    Core().m_bAdminPassword = 1;
    ASSERT_TRUE(Core().SetAdminPassword("right one"));
    // Only the recording sheet is protected, so command 203 asks for the password before opening
    // the sheet.
    Core().m_bProtected[CDvrCore::kProtectRecordSetup] = 1;
    const std::string path = Core().m_strConfigFilePath;
    std::remove(path.c_str());
    {
        plat::ModalScript script;  // a wrong password: no sheet
        script.Dialog(CPasswordDlg::kTemplateId, [](plat::Dialog& d) {
            d.SetDlgItemText(CPasswordDlg::kEditId, "wrong");
            d.OnOK();
        });
        w->OnCommand(203);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_NE(Log().find("Password incorrect."), std::string::npos);
    // A wrong password opens no sheet, so nothing is configured and "Program configurate" is not
    // logged.
    EXPECT_EQ(Log().find("Program configurate"), std::string::npos);
    {
        plat::ModalScript script;
        script.Dialog(CPasswordDlg::kTemplateId, [](plat::Dialog& d) {
            d.SetDlgItemText(CPasswordDlg::kEditId, "right one");
            d.OnOK();
        });
        script.Sheet("Recording and Alarm Setup", [](plat::PropertySheet& s) { s.PressButton(plat::IDOK); });
        w->OnCommand(203);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_NE(Log().find("Program configurate"), std::string::npos);
    // The right password leads to the sheet, whose OK logs the configuration and rewrites the
    // file.
    EXPECT_FALSE(ConfigText(path).empty());
}

}  // namespace
