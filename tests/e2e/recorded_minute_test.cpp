// The whole system at once, as an installation runs it. The real server program records a
// minute on simulated cameras: four continuously and one on motion, whose alarm tells the
// real notice receiver (NoticeDesk, on a second host of the test's own network) and mails
// its picture through a real mail server (aiosmtpd on port 25 of that network). It is ended
// with SIGTERM as a service manager ends it. During the minute the browser control's host
// (the real program, on an X display of its own) shows the server's sixteen cameras live,
// plays a microphone and records two channels into AVI files. Throughout, no program may report a sanitizer
// finding and the server's resident memory must level off. Then the viewer (its window in
// this process, driven as a person drives it) opens the day files the program wrote: it
// shows the recorded pictures, saves a snapshot, prints a pane to a PDF page and exports the
// minute of one camera to an AVI file, each read back by a real peer (pdftoppm, ffprobe,
// ffmpeg).
//
// Each program with a window shows it on an X display of the test's, as on a desk: a
// monitoring client renames a camera over the LAN and the server's window shows the new name,
// a second client dials the server's modem over the simulated telephone line and shows a
// camera, and the receiver's list shows the alarm's notice.
//
// The minute is recorded once for the whole program (this test program runs as one CTest
// test, in a network of its own), and every test below looks at the same files.
#include <QtTest/QTest>
#include <QImage>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "browser_host_step.h"
#include "lib/alerts/mail_alert_job.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/models/user_list.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "loopback_connect.h"
#include "modem_dial_step.h"
#include "notice_list_step.h"
#include "server_program.h"
#include "server_setup.h"
#include "server_window_step.h"
#include "step_support.h"
#include "monitor/remote_main_wnd.h"
#include "okarin_user_setup.h"
#include "server/display/live_display.h"
#include "tests/mail/smtp_peer.h"
#include "tests/video/video_probe.h"
#include "tests/viewer/viewer_window_fixture.h"
#include "ui_support.h"
#include "viewer/commands/avi_frames.h"
#include "viewer/commands/pane_snapshot.h"
#include "viewer/listing/frame_time_search.h"
#include "x_desktop.h"
#include "x_window_driver.h"

namespace {

using namespace kova_test;

constexpr int kCameras = 4;          // recording continuously
constexpr int kMotionCamera = 4;     // records on motion and alarms
constexpr int kFoundCameras = 16;    // eight simulated devices
constexpr auto kRecordingTime = std::chrono::seconds(60);
// After the minute, how long the alarm's mail may still take: the passer-by crosses the
// motion camera's view every 25 s, so only a run whose alarm never came waits this long.
constexpr auto kAlarmPatience = std::chrono::seconds(90);
constexpr auto kMemorySampleGap = std::chrono::seconds(5);
constexpr int kRenamedCamera = 5;  // records nothing, so its day files keep their names
constexpr const char* kNewName = "Back gate";
// The notice receiver's PC and the server's end of the cable to it.
constexpr const char* kServerAddress = "10.45.0.1";
constexpr const char* kReceiverAddress = "10.45.0.2";

std::string CameraName(int c) { return "CH" + std::to_string(c + 1); }

// The first line of the server's answer to a page request with Basic credentials ("name:password"
// in base64); empty when none came.
std::string PageAnswer(int port, const std::string& credentials) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    const std::string request = "GET / HTTP/1.0\r\nAuthorization: Basic " + credentials + "\r\n\r\n";
    std::string answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        while (answer.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find('\n'));
}

// True once a TCP connection to `address`:`port` is taken (the address need not be loopback).
bool Answers(const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

// Resident memory of a process in KiB (VmRSS); -1 when it cannot be read.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// What the programs left behind, shared by every test.
struct RecordedMinute {
    TempDir root;
    std::string folder, motionFolder;
    int64_t started = 0;
    int64_t stopped = 0;
    std::string startFailure;
    ServerEnding ending, receiverEnding;
    std::string log, alarmLog, noticeLog;
    std::string rightPassword, wrongPassword;  // the page's answers to the account's logins
    std::vector<std::string> mails;
    // Resident memory every kMemorySampleGap: the server's, the monitoring client's over the
    // LAN and the notice receiver's, each from its start to its end.
    std::vector<long> residentKib, clientResidentKib, receiverResidentKib;
    // The monitoring client: the step where driving it failed (empty: none), the cells that
    // showed a picture once connected, whether the server's file took the new name while
    // running, and the name the file holds after the end.
    std::string clientFailure;
    std::vector<int> clientCellsShown;
    bool renamedWhileRunning = false;
    std::string nameAfterEnd;
    ServerEnding clientEnding;
    BrowserHostRun browserHost;
    ServerWindowResult serverWindow;  // the renamed camera's cell in the server's window
    ModemDialResult dial;             // the client that dials the server's modem
    NoticeListResult noticeList;      // the receiver's list of notices
};
RecordedMinute* g_minute = nullptr;

// Starts the notice receiver on its own host; false, with the reason, when it does not answer.
bool StartReceiver(ServerProgram& receiver, int port) {
    if (!receiver.Start(&g_minute->startFailure)) return false;
    for (int i = 0; i < 600; ++i) {
        if (Answers(kReceiverAddress, port)) return true;
        if (ResidentKib(receiver.Pid()) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    g_minute->startFailure = "the notice receiver never answered on " + std::string(kReceiverAddress);
    return false;
}

// True once the desktop's window manager runs.
bool DesktopUp(const XDesktop& desktop) {
    return desktop.ok() && PollFor([&] { return desktop.WindowManagerRunning(); }, 30);
}

// A second notice receiver on `display`, on this host, for the comparison of the lists.
ServerProgramOptions SecondReceiver(const std::string& display) {
    ServerProgramOptions options;
    options.program = KOVA_NOTICEDESK_PROGRAM;
    options.root = g_minute->root.file("second-receiver");
    ::mkdir(options.root.c_str(), 0700);
    options.ports = {914};
    options.display = display;
    options.asanOptions = "fast_unwind_on_malloc=0";  // as for the first receiver, below
    return options;
}

// A menu's corner covers the live picture at the pointer: a few flat colours where the
// picture's noise gives every pixel its own.
bool MenuShownAt(const QImage& window, QPoint pointer) {
    if (window.isNull()) return false;
    std::set<QRgb> colours;
    for (int y = pointer.y() + 2; y < pointer.y() + 8; ++y)
        for (int x = pointer.x() + 2; x < pointer.x() + 8; ++x) colours.insert(window.pixel(x, y));
    return colours.size() <= 3;
}

// A person at the monitoring client: Connect, the site's cameras appear, then the right
// button on one camera's cell, Rename, a new name and Enter. Returns the failed step.
std::string DriveTheClient(XWindowDriver& x, const ServerProgram& client, const std::string& configFile) {
    if (!x.FindWindowOf(client.Pid(), 60)) return "no window of the client";
    if (x.Grab().isNull()) return "the window cannot be read";
    if (!x.Click(kConnectButton.x(), kConnectButton.y(), 1)) return "xdotool";
    // Each camera's first picture comes in its own time.
    const auto cellsShown = [&] {
        g_minute->clientCellsShown.clear();
        const QImage shown = x.Grab();
        for (int c = 0; c < kFoundCameras; ++c)
            if (CellShowsAPicture(shown, c)) g_minute->clientCellsShown.push_back(c);
        return static_cast<int>(g_minute->clientCellsShown.size()) == kFoundCameras;
    };
    if (!PollFor(cellsShown, 60) && g_minute->clientCellsShown.empty()) return "no picture in the cells after Connect";

    const QPoint cell = CellMiddle(kRenamedCamera);
    // The right button opens the channel menu at the pointer, over the live picture; its Rename
    // asks the server for the camera's settings before the dialog opens.
    bool renaming = false;
    for (int i = 0; i < 5 && !renaming; ++i) {
        if (!x.Click(cell.x(), cell.y(), 3)) return "xdotool";
        if (PollFor([&] { return MenuShownAt(x.Grab(), cell); }, 10))
            renaming = x.Key("r") && x.ActivateWindowNamed("Rename", 30);
        else
            x.Key("Escape");
    }
    if (!renaming) return "no rename dialog";
    if (!x.Key("ctrl+a") || !x.Type(kNewName) || !x.Key("Return")) return "xdotool";
    g_minute->renamedWhileRunning =
        PollFor([&] { return ReadWholeFile(configFile).find(kNewName) != std::string::npos; }, 30);
    return {};
}

// Samples a process's resident memory every kMemorySampleGap, on a thread of its own, from
// its construction to Stop.
class MemorySampler {
public:
    explicit MemorySampler(pid_t pid) : thread_([this, pid] { Run(pid); }) {}
    ~MemorySampler() { Stop(); }
    std::vector<long> Stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return samples_;
    }

private:
    void Run(pid_t pid) {
        std::unique_lock<std::mutex> hold(lock_);
        while (!stop_) {
            samples_.push_back(ResidentKib(pid));
            wake_.wait_for(hold, kMemorySampleGap, [this] { return stop_; });
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<long> samples_;
    std::thread thread_;
};

// Waits out the minute, and then for the alarm's mail.
void RecordTheMinute(const mail_test::SmtpPeer& mail, std::chrono::steady_clock::time_point start) {
    const auto minuteEnd = start + kRecordingTime, last = minuteEnd + kAlarmPatience;
    std::this_thread::sleep_until(minuteEnd);
    while (mail.Mails().empty() && std::chrono::steady_clock::now() < last) std::this_thread::sleep_for(std::chrono::seconds(1));
    // Whatever the alarm posted has had its seconds to arrive.
    g_minute->mails = mail.Mails();
}

// Row y (from the top), column x of a 24-bit bottom-up picture `width` wide, as red, green, blue.
std::array<int, 3> DibPixel(const uint8_t* dib, int width, int height, int x, int y) {
    const uint8_t* px = dib + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {px[2], px[1], px[0]};
}

class RecordedMinuteTest : public ViewerWindowTest {
public:
    static void SetUpTestSuite() {
        g_minute = new RecordedMinute;
        std::unique_ptr<mail_test::SmtpPeer> mail;
        try {
            mail = std::make_unique<mail_test::SmtpPeer>("", "", "", CMailAlertJob::kSmtpPort);
        } catch (const std::exception& e) {
            g_minute->startFailure = std::string(e.what()) + " (run in a network of its own?)";
            return;
        }
        // The monitoring client shows its window on an X display of the test's. The receiver
        // stays off it, on one of its own: its alarm window would take the keys typed into the
        // client. The server and the client that dials have theirs too.
        XDesktop desktop, receiverDesktop, serverDesktop, dialDesktop;
        const bool desktopUp = DesktopUp(desktop);
        ModemDialStep dial(g_minute->root.file("dialler"), DesktopUp(dialDesktop) ? dialDesktop.display() : "", "alice",
                           "secret");
        const std::string receiverRoot = g_minute->root.file("receiver");
        ::mkdir(receiverRoot.c_str(), 0700);
        ServerProgramOptions receiverOptions;
        receiverOptions.program = KOVA_NOTICEDESK_PROGRAM;
        receiverOptions.launcher = {KOVA_SECOND_HOST, kServerAddress, kReceiverAddress};
        receiverOptions.root = receiverRoot;
        receiverOptions.ports = {};
        // Its tray icon starts Qt's D-Bus thread, which a SIGTERM can leave with a few small
        // objects unfreed. Whole stacks let the suppression for Qt's D-Bus library find them;
        // the receiver allocates little, so the slower unwinding costs nothing that matters.
        receiverOptions.asanOptions = "fast_unwind_on_malloc=0";
        if (DesktopUp(receiverDesktop)) receiverOptions.display = receiverDesktop.display();
        ServerProgram receiver(receiverOptions);

        ServerProgramOptions options;
        options.program = KOVA_SERVER_PROGRAM;
        options.root = g_minute->root.path();
        options.syntheticDevices = kFoundCameras / 2;
        // Freed memory the sanitizer holds back would grow the resident memory for minutes;
        // a small hold shows what the program itself keeps.
        options.asanOptions = "quarantine_size_mb=8";
        if (DesktopUp(serverDesktop)) options.display = serverDesktop.display();
        ServerProgram server(options);
        ServerSetup setup;
        setup.cameras = kFoundCameras;
        setup.recording.assign(kCameras, Recording::kContinuous);
        setup.recording.push_back(Recording::kOnMotion);
        setup.accounts = {{"alice", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup}};
        setup.alarm = {kMotionCamera, kReceiverAddress, {"127.0.0.1", "kova@site.example", {"ops@site.example"}}};
        setup.modemLine = ModemDialStep::kServerLine;
        g_minute->folder = WriteServerSetup(server, setup);
        g_minute->motionFolder = MotionFolder(server);
        // Read now: finding it swaps this process's folder variables, which must not change
        // while the threads below start programs.
        const std::string configFile = ConfigFilePath(server);
        if (!StartReceiver(receiver, server.Port(914))) {
            g_minute->receiverEnding = receiver.Stop();
            return;
        }
        MemorySampler receiverMemory(receiver.Pid());
        // The monitoring client on the test's X display, its site the server.
        std::unique_ptr<ServerProgram> client;
        if (!desktopUp) {
            g_minute->clientFailure = "no X display: " + desktop.error();
        } else {
            client = std::make_unique<ServerProgram>(MonitoringClientOptions(g_minute->root.file("client"), desktop.display()));
            SiteSettings site;
            site.name = "alice";
            site.password = "secret";
            site.address = "127.0.0.1";
            if (!WriteSiteSetup(*client, site)) {
                g_minute->clientFailure = "the site could not be written";
                client.reset();
            }
        }
        const BrowserHostPlan hostPlan{g_minute->root.file("host"), server.Port(0), setup.accounts[0]};
        ::mkdir(hostPlan.root.c_str(), 0700);
        PrepareBrowserHost(hostPlan);
        g_minute->started = plat::TimeNow();
        if (!server.Start(&g_minute->startFailure)) {
            g_minute->ending = server.Stop();
            g_minute->receiverEnding = receiver.Stop();
            return;
        }
        const auto serverStarted = std::chrono::steady_clock::now();
        MemorySampler memory(server.Pid());
        std::thread browserHost(RunBrowserHost, hostPlan, &g_minute->browserHost);
        if (client && !client->Start(&g_minute->clientFailure)) {
            g_minute->clientEnding = client->Stop();
            client.reset();
        }
        std::unique_ptr<MemorySampler> clientMemory;
        if (client) clientMemory = std::make_unique<MemorySampler>(client->Pid());
        dial.Start(150);
        g_minute->rightPassword = PageAnswer(server.Port(80), "YWxpY2U6c2VjcmV0");  // alice:secret
        g_minute->wrongPassword = PageAnswer(server.Port(80), "YWxpY2U6c2VjcmVU");  // alice:secreT
        if (client) {
            XWindowDriver driver(desktop.display());
            g_minute->clientFailure = DriveTheClient(driver, *client, configFile);
        }
        XWindowDriver serverWindow(options.display);
        g_minute->serverWindow = CheckServerWindowLabel(serverWindow, server.Pid(), kFoundCameras, kRenamedCamera,
                                                        kNewName, CameraName(kRenamedCamera), 30);
        RecordTheMinute(*mail, serverStarted);
        browserHost.join();
        g_minute->residentKib = memory.Stop();
        g_minute->dial = dial.Finish();
        if (client) {
            g_minute->clientResidentKib = clientMemory->Stop();
            g_minute->clientEnding = client->Stop();
        }
        g_minute->ending = server.Stop();
        g_minute->stopped = plat::TimeNow();
        XWindowDriver receiverWindow(receiverOptions.display);
        g_minute->noticeList = CheckNoticeList(receiverWindow, receiver.Pid(),
                                               ReadWholeFile(receiver.DataFolder() + "/VododIvevod.LOG"),
                                               SecondReceiver(options.display), server.Port(914));
        g_minute->receiverResidentKib = receiverMemory.Stop();
        g_minute->receiverEnding = receiver.Stop();
        g_minute->nameAfterEnd = CameraNameInConfigFile(server, kFoundCameras, kRenamedCamera);
        g_minute->log = ReadWholeFile(server.DataFolder() + "/Control.log");
        g_minute->alarmLog = ReadWholeFile(server.DataFolder() + "/Alarm.log");
        g_minute->noticeLog = ReadWholeFile(receiver.DataFolder() + "/VododIvevod.LOG");
    }
    static void TearDownTestSuite() {
        delete g_minute;
        g_minute = nullptr;
    }

protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        ASSERT_EQ(g_minute->startFailure, "");
    }

    // The local days the minute touched: one, or two when it crossed midnight.
    static std::vector<int64_t> MinuteDays() {
        std::vector<int64_t> days{g_minute->started};
        if (dayfile::LocalDayNumber(g_minute->stopped) != dayfile::LocalDayNumber(g_minute->started))
            days.push_back(g_minute->stopped);
        return days;
    }
    // The day file of camera c for the local day of `when`; empty when the camera wrote none.
    static std::string DayFileOn(int c, int64_t when) {
        const std::string path = dayfile::DayFilePath(g_minute->folder, CameraName(c), when);
        return ::access(path.c_str(), F_OK) == 0 ? path : std::string();
    }
    // The day files that hold camera c's part of the minute, in the order of the days.
    static std::vector<std::string> MinuteFiles(int c) {
        std::vector<std::string> files;
        for (int64_t day : MinuteDays())
            if (std::string path = DayFileOn(c, day); !path.empty()) files.push_back(path);
        return files;
    }
    // A time of the minute on a day for which every camera has a day file: what the
    // open-recordings dialog is given, as it lists the cameras of one day.
    static int64_t DayWithEveryCamera() {
        for (int64_t day : MinuteDays()) {
            bool every = true;
            for (int c = 0; c < kCameras; ++c) every = every && !DayFileOn(c, day).empty();
            if (every) return day;
        }
        ADD_FAILURE() << "no day with a file for every camera";
        return g_minute->started;
    }
};

TEST_F(RecordedMinuteTest, TheProgramTakesTheAccountEndsCleanlyOnSigtermAndEveryCameraRecorded) {
    const ServerEnding& end = g_minute->ending;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_EQ(end.sanitizerReport, "");
    EXPECT_NE(g_minute->log.find("Start program"), std::string::npos) << g_minute->log;
    EXPECT_NE(g_minute->log.find("End program"), std::string::npos) << g_minute->log;
    // The account written before the start is the program's.
    EXPECT_NE(g_minute->rightPassword.find(" 200 OK"), std::string::npos) << g_minute->rightPassword;
    EXPECT_NE(g_minute->wrongPassword.find(" 401 "), std::string::npos) << g_minute->wrongPassword;
    for (int c = 0; c < kCameras; ++c) {
        SCOPED_TRACE(CameraName(c));
        const std::vector<std::string> files = MinuteFiles(c);
        ASSERT_FALSE(files.empty());
        int frames = 0;
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            int64_t fileDay = 0;
            ASSERT_TRUE(dayfile::DayFileDate(path.substr(path.rfind('/') + 1), &fileDay));
            CQd20Reader reader;
            ASSERT_EQ(reader.Open(path), 1);
            ASSERT_GE(reader.GetFrameCount(), 1);
            frames += reader.GetFrameCount();
            // Every record reads whole: the end by SIGTERM wrote what was gathered and cut
            // nothing. Each lies in the minute, in the file of its own day.
            std::vector<uint8_t> picture(kPanePictureBytes);
            for (int i = 0; i < reader.GetFrameCount(); ++i) {
                FrameInfo info{};
                ASSERT_EQ(reader.ReadFrame(i, &info, picture.data()), 1) << i;
                EXPECT_EQ(info.width, 320);
                EXPECT_EQ(info.height, 240);
                const int64_t t = plat::SystemTimeToTime(info.time);
                EXPECT_GE(t, g_minute->started - 1);
                EXPECT_LE(t, g_minute->stopped + 1);
                EXPECT_EQ(dayfile::LocalDayNumber(t), fileDay) << i;
            }
        }
        EXPECT_GE(frames, 2);
    }
}

// The passer-by in the motion camera's view raised its alarm: the server logged it, the
// notice receiver on the other PC logged the notice, and the mail carries a picture that a
// decoder other than ours reads. The receiver, too, ended cleanly on SIGTERM.
TEST_F(RecordedMinuteTest, AMotionAlarmReachesTheNoticeReceiverAndTheMailbox) {
    const std::string camera = CameraName(kMotionCamera);
    EXPECT_NE(g_minute->alarmLog.find(" - Alarm...Name:" + camera + "\r\n"), std::string::npos) << g_minute->alarmLog;
    EXPECT_NE(g_minute->noticeLog.find(" - Alarm : " + camera + "\r\n"), std::string::npos) << g_minute->noticeLog;

    ASSERT_FALSE(g_minute->mails.empty());
    const mail_test::ParsedMail mail = mail_test::ParseMail(g_minute->mails[0]);
    EXPECT_EQ(mail.fields.at("subject"), "Camera Alert - " + camera);
    EXPECT_EQ(mail.fields.at("to"), "ops@site.example");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_NE(mail.parts[0].bytes.find(" - " + camera), std::string::npos) << mail.parts[0].bytes;
    const std::string& jpeg = mail.parts[1].bytes;
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPEG"));
    EXPECT_EQ(picture.width(), 320);
    EXPECT_EQ(picture.height(), 240);
    // A picture of the scene, not one flat colour.
    EXPECT_NE(picture.pixel(20, 120), picture.pixel(300, 120));

    const ServerEnding& end = g_minute->receiverEnding;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_EQ(end.sanitizerReport, "");
}

// The camera that records on motion recorded the passer-by, into its own folder, in whole
// records, and less than a camera that records all the time.
TEST_F(RecordedMinuteTest, TheMotionCameraRecordedWhatMoved) {
    std::string path;
    for (const std::string& name : FilesIn(g_minute->motionFolder))
        if (name.find("(" + CameraName(kMotionCamera) + ").QDR") != std::string::npos) path = g_minute->motionFolder + "/" + name;
    ASSERT_NE(path, "");
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(path), 1);
    ASSERT_GE(reader.GetFrameCount(), 1);
    FrameInfo info{};
    EXPECT_EQ(reader.ReadFrame(reader.GetFrameCount() - 1, &info, nullptr), 1);
    int continuousFrames = 0;
    for (const std::string& file : MinuteFiles(0)) {
        CQd20Reader continuous;
        ASSERT_EQ(continuous.Open(file), 1) << file;
        continuousFrames += continuous.GetFrameCount();
    }
    EXPECT_LT(reader.GetFrameCount(), continuousFrames);
}

// Sixteen cameras at ten frames a second go through the server for a minute, to two live
// viewers, and the monitoring client shows all sixteen. The resident memory of each program
// that runs the whole minute levels off: what the second half of its run adds is small beside
// what the first half (the start, the buffers filling) added, where a leak would add as much
// again.
TEST_F(RecordedMinuteTest, EveryProgramsResidentMemoryLevelsOff) {
    // The server's and the receiver's samples begin once they answer on their ports; the
    // client's first is taken as it starts, before it has made its buffers, so its halves are
    // measured from its second (a steady leak then weighs as much in both).
    struct Program {
        const char* name;
        const std::vector<long>* samples;
        size_t starting;  // samples taken while the program was starting
    };
    const Program programs[] = {
        {"the server", &g_minute->residentKib, 0},
        {"the monitoring client", &g_minute->clientResidentKib, 1},
        {"the notice receiver", &g_minute->receiverResidentKib, 0},
    };
    for (const auto& [name, samples, starting] : programs) {
        SCOPED_TRACE(name);
        ASSERT_GE(samples->size(), 6u + starting);
        for (long k : *samples) ASSERT_GT(k, 0);
        std::string text;
        for (long k : *samples) text += std::to_string(k / 1024) + " MiB ";
        const std::vector<long> kib(samples->begin() + static_cast<long>(starting), samples->end());
        const size_t half = kib.size() / 2;
        const long firstHalf = kib[half] - kib[0], secondHalf = kib.back() - kib[half];
        std::printf("The resident memory of %s every %lld s: %s\n", name,
                    static_cast<long long>(kMemorySampleGap.count()), text.c_str());
        EXPECT_LE(secondHalf, std::max(firstHalf / 2, 16L * 1024)) << text;
    }
}

// The monitoring client, the real program on a real X display, connected over the LAN when
// Connect was clicked and showed the site's cameras; its rename reached the server, whose
// configuration file held the new name while it ran and still holds it after the end.
TEST_F(RecordedMinuteTest, TheMonitoringClientShowsTheCamerasAndRenamesOne) {
    ASSERT_EQ(g_minute->clientFailure, "");
    std::vector<int> all;
    for (int c = 0; c < kFoundCameras; ++c) all.push_back(c);
    EXPECT_EQ(g_minute->clientCellsShown, all);
    EXPECT_TRUE(g_minute->renamedWhileRunning);
    EXPECT_EQ(g_minute->nameAfterEnd, kNewName);
    const ServerEnding& end = g_minute->clientEnding;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_EQ(end.sanitizerReport, "");
}

// The browser control's host, the real program run as its user runs it, opened the server's
// page with the account typed into its prompt: its viewer showed every camera live and played
// the first camera's microphone. The registration tool and the host (after its close button)
// ended cleanly.
TEST_F(RecordedMinuteTest, TheBrowserControlsHostShowsEveryCameraLiveAndPlaysTheSound) {
    const BrowserHostRun& run = g_minute->browserHost;
    ASSERT_EQ(run.failure, "") << run.host.output;
    std::vector<int> all;
    for (int c = 0; c < kViewerCells; ++c) all.push_back(c);
    EXPECT_EQ(run.liveCells, all);
    EXPECT_GE(run.soundBytes, kPlayedSoundBytes);
    for (const ServerEnding* end : {&run.registration, &run.host}) {
        EXPECT_TRUE(end->exited) << end->output;
        EXPECT_EQ(end->status, 0) << end->output;
        EXPECT_EQ(end->sanitizerReport, "");
    }
}

// The host's recording dialog, set as a person sets it, recorded the first two channels into
// AVI files of the chosen folder, named for the server's cameras, that ffprobe reads: at least
// a picture for each second recorded.
TEST_F(RecordedMinuteTest, TheBrowserControlsHostRecordsTwoChannelsIntoAviFiles) {
    const BrowserHostRun& run = g_minute->browserHost;
    ASSERT_EQ(run.failure, "") << run.host.output;
    ASSERT_EQ(run.aviFiles.size(), static_cast<size_t>(kHostRecordedChannels));
    for (int c = 0; c < kHostRecordedChannels; ++c) {
        // Each channel's file starts with its own first picture, in its own second.
        const auto named = std::find_if(run.aviFiles.begin(), run.aviFiles.end(), [&](const std::string& file) {
            return file.ends_with("(" + CameraName(c) + ").avi");
        });
        ASSERT_NE(named, run.aviFiles.end()) << "no file of " << CameraName(c);
        const std::string& name = *named;
        SCOPED_TRACE(name);
        const video_test::ProbedStream probed = video_test::Probe(run.recordFolder + "/" + name);
        ASSERT_TRUE(probed.read);
        std::printf("The host's %s: %ld pictures\n", name.c_str(), probed.frames);
        EXPECT_EQ(std::tie(probed.codecType, probed.width, probed.height), std::make_tuple("video", 320, 240));
        EXPECT_GE(probed.frames, kHostRecordingSeconds);
    }
}

// The server's own window, on an X display, shows the name the monitoring client gave the
// camera: the letters of the new name in the label's colour, where the old name's are gone.
TEST_F(RecordedMinuteTest, TheServersWindowShowsTheNewName) {
    const ServerWindowResult& shown = g_minute->serverWindow;
    ASSERT_EQ(shown.failure, "");
    std::printf("The server's window shows %.0f%% of the new name's %d letter pixels, %.0f%% of the old name's %d\n",
                shown.newShown * 100, shown.newLetterPixels, shown.oldShown * 100, shown.oldLetterPixels);
    EXPECT_GE(shown.newShown, 0.9) << shown.newLetterPixels << " letter pixels";
    EXPECT_LT(shown.oldShown, 0.5) << shown.oldLetterPixels << " letter pixels";
}

// A second client dials the server's modem over the simulated telephone line and shows a
// camera's picture; it ends cleanly.
TEST_F(RecordedMinuteTest, AClientThatDialsTheServerShowsACamera) {
    const ModemDialResult& dial = g_minute->dial;
    EXPECT_EQ(dial.failure, "");
    EXPECT_FALSE(dial.cellsShown.empty());
    EXPECT_TRUE(dial.ending.exited) << dial.ending.output;
    EXPECT_EQ(dial.ending.status, 0) << dial.ending.output;
    EXPECT_EQ(dial.ending.sanitizerReport, "");
}

// The receiver's window lists the motion camera's alarm, sent during the minute: its list
// shows the pixels of a receiver given exactly the logged notices, and not those of an empty
// list.
TEST_F(RecordedMinuteTest, TheNoticeReceiversListShowsTheAlarm) {
    const NoticeListResult& list = g_minute->noticeList;
    ASSERT_EQ(list.failure, "");
    bool alarm = false;
    for (const LoggedNotice& n : list.notices)
        alarm = alarm || (n.text == "Alarm : " + CameraName(kMotionCamera) && n.time >= g_minute->started - 1 &&
                          n.time <= g_minute->stopped + 1);
    EXPECT_TRUE(alarm) << g_minute->noticeLog;
    EXPECT_EQ(list.differentPixels, 0);
    EXPECT_GT(list.emptyDifferentPixels, 0);
    EXPECT_TRUE(list.secondEnding.exited) << list.secondEnding.output;
    EXPECT_EQ(list.secondEnding.sanitizerReport, "");
}

TEST_F(RecordedMinuteTest, TheViewerShowsTheRecordedPictures) {
    CZARViewerWnd& w = Start();
    // Each day of the minute in turn, with the cameras that recorded on it in four panes.
    for (int64_t day : MinuteDays()) {
        SCOPED_TRACE(dayfile::LocalDayNumber(day));
        w.Manager().CloseAll();
        std::vector<int> cameras;
        for (int c = 0; c < kCameras; ++c) {
            const std::string path = DayFileOn(c, day);
            if (path.empty()) continue;
            ASSERT_EQ(w.Manager().OpenFile(path), static_cast<int>(cameras.size())) << c;
            cameras.push_back(c);
        }
        ASSERT_FALSE(cameras.empty());
        w.ShowOpenedFiles(w.Manager().RangeStart());
        w.OnCommand(kFirstLayoutId + 1);  // four panes, also for a day with fewer cameras
        w.OnCommand(CZARViewerWnd::kPlay);
        for (int i = 0; i < 20; ++i) w.OnTimer(CZARViewerWnd::kClockTimer);
        const QImage shot = Grab(w);
        for (size_t k = 0; k < cameras.size(); ++k) {
            SCOPED_TRACE(k);
            const PlaybackEntry& e = w.Manager().Entry(static_cast<int>(k));
            ASSERT_EQ(e.label, CameraName(cameras[k]));
            ExpectPaneShowsItsFrame(shot, e);
        }
    }
}

// Opened through the dialog, a moment chosen in the time search, then a BMP snapshot and a
// printed page of that moment.
TEST_F(RecordedMinuteTest, GoToATimeThenSnapshotAndPrintThePane) {
    CZARViewerWnd& w = Start();
    OpenAllThroughDialog(w, g_minute->folder, DayWithEveryCamera(), kCameras);
    ASSERT_EQ(w.Manager().CountOpen(), kCameras);

    plat::ModalScript script;
    AcceptCameraSelect(script);
    script.Dialog(kovaviewer::IDD_TIME_SEARCH, [&](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_SEARCH_START), Qt::LeftButton);
        const int listed = d.GetItemCount(kovaviewer::IDC_SEARCH_TIMES);
        ASSERT_GE(listed, 1);
        ASSERT_TRUE(ClickListRow(d, kovaviewer::IDC_SEARCH_TIMES, listed - 1));
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    w.OnCommand(CZARViewerWnd::kGoToTime);
    ASSERT_EQ(script.pending(), 0u);
    const PlaybackEntry& shown = w.Manager().Entry(0);
    ASSERT_EQ(shown.label, CameraName(0));
    FrameInfo info{};
    ASSERT_EQ(shown.reader->ReadFrame(shown.currentFrame, &info, nullptr), 1);
    const int64_t chosen = plat::SystemTimeToTime(info.time);
    EXPECT_EQ(w.Clock().Clock(), chosen);
    for (int i = 1; i < kCameras; ++i)
        EXPECT_EQ(w.Manager().Entry(i).currentFrame, w.Manager().FindFrameByTime(i, chosen)) << i;

    AcceptCameraSelect(script);
    script.File(dir_.file("snapshot.bmp"));
    w.OnCommand(CZARViewerWnd::kBmpSnapshot);
    const std::string bmp = ReadWholeFile(dir_.file("snapshot.bmp"));
    ASSERT_EQ(bmp.size(), 921654u);
    ASSERT_EQ(bmp.compare(0, 2, "BM"), 0);
    // The middle of the 640x480 snapshot is the middle of the pane's picture, enlarged.
    const uint8_t* want = shown.Picture() + (static_cast<size_t>(120) * 320 + 160) * 3;
    const auto got = DibPixel(reinterpret_cast<const uint8_t*>(bmp.data()) + 54, 640, 480, 320, 240);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 30) << c;

    AcceptCameraSelect(script);
    script.Print(dir_.file("pane.pdf"));
    w.OnCommand(CZARViewerWnd::kPrint);
    EXPECT_EQ(script.pending(), 0u);
    uint8_t middle[3];
    ASSERT_TRUE(PrintedPageMiddle(dir_.file("pane.pdf"), dir_.path(), middle));
    // At 30 dots an inch the page's middle dot covers a few of the picture's pixels around its
    // middle, blended as the renderer scales: where the scene has an edge there (a passer-by),
    // no single pixel or plain average is the measure, but the dot's colour lies within what
    // those pixels span.
    for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int y = 116; y < 124; ++y)
            for (int x = 156; x < 164; ++x) {
                const int v = shown.Picture()[(static_cast<size_t>(y) * 320 + x) * 3 + c];
                low = std::min(low, v);
                high = std::max(high, v);
            }
        EXPECT_GE(middle[c] + 12, low) << c;
        EXPECT_LE(middle[c], high + 12) << c;
    }
}

// The export dialog's own range is the whole recording: the minute goes to the file.
TEST_F(RecordedMinuteTest, AMinuteOfOneCameraExportsToAnAviThatShowsTheRecording) {
    CZARViewerWnd& w = Start();
    OpenAllThroughDialog(w, g_minute->folder, DayWithEveryCamera(), kCameras);
    ASSERT_EQ(w.Manager().CountOpen(), kCameras);
    const std::string out = dir_.file("minute.avi");
    plat::ModalScript script;
    AcceptCameraSelect(script);
    script.Dialog(kovaviewer::IDD_AVI_EXPORT, [](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_COMPRESSOR), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_FILE), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_EXPORT), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    script.Compressor("mjpeg", 7500, 15).File(out).MessageBox(0, plat::IDOK);
    w.OnCommand(CZARViewerWnd::kAviExport);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().text, plat::LoadResString(kovaviewer::IDS_AVI_DONE));

    // From the first frame up to the first frame of the last recorded second.
    const PlaybackEntry& e = w.Manager().Entry(0);
    ReaderFrameTimes times(*e.reader);
    plat::SYSTEMTIME last{};
    ASSERT_TRUE(times.Time(times.Count() - 1, &last));
    const int frames = FindFrameAtOrAfter(times, last.wHour * 3600 + last.wMinute * 60 + last.wSecond, 0);
    ASSERT_GE(frames, 1);
    const video_test::ProbedStream s = video_test::Probe(out);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(std::tie(s.codecType, s.width, s.height, s.frameRate, s.frames),
              std::make_tuple("video", 640, 480, "10/1", long{frames}));

    // A frame from the middle shows the recorded picture with its time and camera.
    const int k = frames / 2;
    std::vector<uint8_t> picture(kPanePictureBytes);
    FrameInfo info{};
    ASSERT_EQ(e.reader->ReadFrame(k, &info, picture.data()), 1);
    const std::vector<uint8_t> dib =
        RenderPanePicture(picture.data(), info.width, info.height, AviFrameCaption(info.time, CameraName(0)));
    const double diff = video_test::MeanDifference(video_test::DecodeFrame(out, k), video_test::FlipRows(dib, 640, 480));
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 6);
}

}  // namespace
