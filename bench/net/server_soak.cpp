// The built server program for a long run, as a site uses it: sixteen simulated cameras
// recording all the time; on TCP 912 two remote viewers (the sixteen cameras in turn, a round
// every 100 ms) and the monitoring client's video connection (the next camera as soon as a
// reply is in, each drawn); the browser control's protocol (its session polling every channel
// at 100 ms and the sound every 3 s); and a line of the server's resident memory every sample
// period.
//
//   server_soak [seconds [sample seconds]]     (3600 and 600 by default)
//
// The server is the release program of this build tree; its ports are shifted by
// KOVA_PORT_OFFSET (47000 when unset). Each line gives the minutes run, the server's resident
// memory (VmRSS) and the frames each client received since the start, so a stalled client
// shows. Not a test: scripts/run-soak builds and runs it.
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/models/user_list.h"
#include "lib/protocol/video_protocol.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "monitor/remote_video_client.h"
#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "platform/net/async_socket.h"
#include "server/channels/channel_count.h"
#include "server/display/dvr_system.h"
#include "tests/e2e/server_setup.h"
#include "tests/support/server_program.h"
#include "tests/support/temp_dir.h"
#include "webcontrol/viewer/session/viewer_session.h"
#include "webcontrol/viewer/async_link.h"

namespace {

constexpr int kCameras = 16;
const char* const kUser = "soak";
const char* const kPassword = "soak-secret";

// A remote viewer as the network bench has it: one TCP 912 connection asking for the sixteen
// cameras in turn, one request in flight, a round every 100 ms.
class PacedViewer : public plat::AsyncSocket {
public:
    PacedViewer() {
        QObject::connect(&round_, &QTimer::timeout, [this] {
            if (channel_ >= kCameras) Ask(0);
        });
    }
    bool Start(int port) {
        round_.start(100);
        return Connect("127.0.0.1", port);
    }
    long frames = 0;

protected:
    void OnConnect(int error) override {
        if (error == 0) Ask(0);
    }
    void OnReceive() override {
        uint8_t buffer[65536];
        const long n = Receive(buffer, sizeof buffer);
        for (long at = 0; n > 0 && at < n && gatherer_;) {
            size_t used = 0;
            const auto state = gatherer_->Add(buffer + at, static_cast<size_t>(n - at), &used);
            at += static_cast<long>(used);
            if (state == video_protocol::ReplyGatherer::State::NeedMore) break;
            gatherer_.reset();
            if (state == video_protocol::ReplyGatherer::State::Complete) ++frames;
            if (channel_ + 1 < kCameras) Ask(channel_ + 1);
            else channel_ = kCameras;  // the next round starts on the timer
        }
    }

private:
    void Ask(int channel) {
        channel_ = channel;
        uint8_t request[video_protocol::kRequestBytes];
        video_protocol::WriteRequest(request, kUser, kPassword, channel);
        gatherer_ = std::make_unique<video_protocol::ReplyGatherer>(channel);
        Send(request, sizeof request);
    }

    QTimer round_;
    int channel_ = kCameras;
    std::unique_ptr<video_protocol::ReplyGatherer> gatherer_;
};

// Resident memory of a process in KiB; -1 once it has ended.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The browser control's session with no window: it counts what it would draw.
class SoakHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override {
        return std::make_unique<okarin::AsyncLink>(events);
    }
    void DrawChannel(int) override { ++frames; }
    void Beep() override {}
    void ShowMessage(const std::string&) override {}
    long frames = 0;
};

int PositiveArgument(int argc, char** argv, int index, int fallback) {
    return argc > index && std::atoi(argv[index]) > 0 ? std::atoi(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // nothing here has a window
    QGuiApplication app(argc, argv);
    const int runSeconds = PositiveArgument(argc, argv, 1, 3600);
    const int sampleSeconds = PositiveArgument(argc, argv, 2, 600);
    const char* env = std::getenv("KOVA_PORT_OFFSET");
    const int offset = env && std::atoi(env) > 0 ? std::atoi(env) : 47000;
    setenv("KOVA_PORT_OFFSET", std::to_string(offset).c_str(), 1);  // the clients' ports

    kova_test::TempDir folder;
    kova_test::ServerProgramOptions options;
    options.program = KOVA_SERVER_PROGRAM;
    options.root = folder.path();
    options.portOffset = offset;
    options.syntheticDevices = kCameras / 2;
    kova_test::ServerProgram server(options);
    kova_test::ServerSetup setup;
    setup.cameras = kCameras;
    setup.recording.assign(kCameras, kova_test::Recording::kContinuous);
    setup.accounts = {{kUser, kPassword, UserAccount::kRemoteView}};
    kova_test::WriteServerSetup(server, setup);
    std::string why;
    if (!server.Start(&why)) {
        std::fprintf(stderr, "server_soak: the server program did not start: %s\n", why.c_str());
        return 1;
    }
    std::printf("server_soak: %s, pid %d, ports +%d, %d s, a sample every %d s\n", KOVA_SERVER_PROGRAM,
                static_cast<int>(server.Pid()), offset, runSeconds, sampleSeconds);

    g_nChannels = kCameras;  // the video clients' channel set, as the monitoring client's own
    plat::BackBuffer buffer;
    CDvrSystem system(nullptr, buffer);
    // The monitoring client's video connection asks again as soon as a reply is in, as the
    // program does.
    auto monitor = std::make_unique<CRemoteVideoClient>(system, kUser, kPassword, std::string());
    PacedViewer viewers[2];
    bool connecting = monitor->ConnectTo("127.0.0.1", server.Port(912));
    for (PacedViewer& v : viewers) connecting = v.Start(server.Port(912)) && connecting;
    if (!connecting) {
        std::fprintf(stderr, "server_soak: a video client could not connect\n");
        return 1;
    }
    SoakHost host;
    okarin::CViewerSession browser(host, "ServerSoak");
    browser.layout().SetLayout(0);
    browser.serverAddress = "127.0.0.1";
    browser.userName = kUser;
    browser.password = kPassword;
    browser.Connect();

    QTimer video, sound, sample;
    QObject::connect(&video, &QTimer::timeout, [&] { browser.PollVideo(); });
    QObject::connect(&sound, &QTimer::timeout, [&] { browser.PollAudio(); });
    int seconds = 0;
    auto report = [&] {
        std::printf("%6.1f min  server resident %8ld KiB  frames: viewers %8ld %8ld, monitoring client %9ld, "
                    "browser control %8ld\n",
                    seconds / 60.0, ResidentKib(server.Pid()), viewers[0].frames, viewers[1].frames,
                    static_cast<long>(monitor->FramesReceived()), host.frames);
        std::fflush(stdout);
    };
    QObject::connect(&sample, &QTimer::timeout, [&] {
        seconds += sampleSeconds;
        report();
        if (ResidentKib(server.Pid()) < 0) app.quit();
    });
    report();
    video.start(100);
    sound.start(3000);
    sample.start(sampleSeconds * 1000);
    QTimer::singleShot(runSeconds * 1000 + 500, &app, &QCoreApplication::quit);
    app.exec();
    monitor.reset();
    const kova_test::ServerEnding ending = server.Stop();
    std::printf("server_soak: the server ended %s\n",
                ending.exited && ending.status == 0 ? "cleanly" : ("badly:\n" + ending.output).c_str());
    return ending.exited && ending.status == 0 ? 0 : 1;
}
