#include "browser_host_step.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "okarin_user_setup.h"
#include "resources/ids/okarin_viewer.h"
#include "temp_dir.h"
#include "webcontrol/viewer/viewer_skin_layout.h"
#include "x_desktop.h"
#include "x_window_driver.h"

namespace kova_test {

namespace {

const std::string kProgramDir = KOVA_PROGRAM_DIR;

// The host's prompt and the viewer's recording dialog, as their windows are titled.
constexpr const char* kPromptTitle = "Okarin Host";
constexpr const char* kRecordingTitle = "Recording";
// The recording dialog's size and controls in dialog units (its template): the test scales
// them to the window the screen shows.
constexpr int kRecordingWidth = 230, kRecordingHeight = 144;
struct DialogSpot {
    int x, y;
};
// The middles of the "Record AVI files" box, the folder, OK and the first channels' boxes.
constexpr DialogSpot kRecordOn{40, 12}, kFolder{120, 28}, kOk{143, 129};
constexpr DialogSpot kChannelBoxes[kHostRecordedChannels] = {{26, 61}, {52, 61}};

ServerProgramOptions ProgramOptions(const std::string& program, const std::string& root) {
    ServerProgramOptions o;
    o.program = kProgramDir + "/" + program;
    o.root = root;
    o.ports = {};
    o.syntheticDevices = 0;
    return o;
}

std::string SoundSink(const BrowserHostPlan& plan) { return plan.root + "/played.raw"; }

// The host with the server's address, its sound output a file.
ServerProgramOptions HostOptions(const BrowserHostPlan& plan) {
    ServerProgramOptions o = ProgramOptions("OkarinHost", plan.root);
    o.arguments = {"127.0.0.1"};
    o.portOffset = plan.portOffset;
    o.env = {{"ALSA_CONFIG_PATH", plan.root + "/sound.conf"}, {"KOVA_NULL_AUDIO", "0"}};
    return o;
}

bool ClickViewerButton(XWindowDriver& x, int id) {
    for (const auto& b : okarin_skin::kFixedButtons)
        if (b.id == id) return x.Click(b.x + b.width / 2, b.y + b.height / 2, 1);
    return false;
}

bool ClickInDialog(XWindowDriver& x, QSize size, DialogSpot spot) {
    return x.Click(spot.x * size.width() / kRecordingWidth, spot.y * size.height() / kRecordingHeight, 1);
}

// The viewer's recording button, then in its dialog: the "Record AVI files" box, and when
// `folder` is given, the folder and the first channels' boxes; then OK.
std::string SetRecording(XWindowDriver& x, const std::string& folder) {
    if (!ClickViewerButton(x, okarin_ids::IDC_RECORD_SETUP)) return "the recording button";
    XWindowDriver dialog(x.display());
    if (!dialog.UseWindowNamed(kRecordingTitle, 30)) return "no recording dialog";
    const QSize size = dialog.Size();
    if (size.isEmpty()) return "the recording dialog's size";
    if (!ClickInDialog(dialog, size, kRecordOn)) return "xdotool";
    if (!folder.empty()) {
        if (!ClickInDialog(dialog, size, kFolder) || !dialog.Key("ctrl+a") || !dialog.Type(folder)) return "xdotool";
        for (const DialogSpot& box : kChannelBoxes)
            if (!ClickInDialog(dialog, size, box)) return "xdotool";
    }
    if (!ClickInDialog(dialog, size, kOk)) return "xdotool";
    return {};
}

std::string DriveTheHost(XWindowDriver& x, const ServerProgram& host, const BrowserHostPlan& plan,
                         const std::string& sink, BrowserHostRun* run) {
    // The server asks for a name and password before it gives its page.
    if (!x.UseWindowNamed(kPromptTitle, 90)) return "no name and password prompt";
    if (!x.Type(plan.account.name) || !x.Key("Tab") || !x.Type(plan.account.password) || !x.Key("Return"))
        return "xdotool";
    const QSize viewerSize(okarin_skin::kWidth, okarin_skin::kHeight);
    if (!PollFor([&] { return x.FindWindowOf(host.Pid(), 1) && x.Size() == viewerSize; }, 90))
        return "no viewer window after the prompt";
    // Each camera's first picture comes in its own time.
    PollFor(
        [&] {
            run->viewer = x.Grab();
            run->liveCells.clear();
            for (int cell = 0; cell < kViewerCells; ++cell)
                if (ViewerCellIsLive(run->viewer, cell)) run->liveCells.push_back(cell);
            return static_cast<int>(run->liveCells.size()) == kViewerCells;
        },
        90);
    // With OKARIN_SCREENSHOT_DIR set, the screen as the user sees it then.
    if (const char* dir = std::getenv("OKARIN_SCREENSHOT_DIR"))
        x.GrabScreen().save(QString::fromStdString(std::string(dir) + "/e2e-host-sixteen-live.png"));

    if (std::string failed = SetRecording(x, run->recordFolder); !failed.empty()) return failed;
    // Each channel's file opens with its next picture (the tests count the files).
    PollFor([&] { return static_cast<int>(FilesIn(run->recordFolder).size()) >= kHostRecordedChannels; }, 30);
    std::this_thread::sleep_for(std::chrono::seconds(kHostRecordingSeconds));
    if (std::string failed = SetRecording(x, {}); !failed.empty()) return "turning recording off: " + failed;

    // The first audio poll comes 3 s after the start, the server's reply 3 s later.
    PollFor([&] { return PlayedSoundBytes(sink) >= kPlayedSoundBytes; }, 60);
    if (!ClickViewerButton(x, okarin_ids::IDC_VIEWER_CLOSE)) return "the close button";
    return {};
}

}  // namespace

void PrepareBrowserHost(const BrowserHostPlan& plan) {
    const ServerProgram host(HostOptions(plan));
    InProgramFolders(host, [&] { WriteControlUserSetup("127.0.0.1", plan.account); });
    WriteSoundFileOutput(plan.root + "/sound.conf", SoundSink(plan));
}

void RunBrowserHost(const BrowserHostPlan& plan, BrowserHostRun* run) {
    XDesktop desktop;
    if (!desktop.ok() || !PollFor([&] { return desktop.WindowManagerRunning(); }, 30)) {
        run->failure = "no X display: " + desktop.error();
        return;
    }
    run->recordFolder = plan.root + "/videos";
    ::mkdir(run->recordFolder.c_str(), 0700);

    // The registration tool writes into the same home the host then reads.
    ServerProgramOptions registerOptions = ProgramOptions("OkarinRegister", plan.root);
    registerOptions.arguments = {kProgramDir + "/Okarin.so"};
    ServerProgram registration(registerOptions);
    if (!registration.Start(&run->failure)) return;
    run->registration = registration.Wait(60);
    if (!run->registration.exited || run->registration.status != 0) {
        run->failure = "the control could not be registered";
        return;
    }

    ServerProgramOptions hostOptions = HostOptions(plan);
    hostOptions.display = desktop.display();
    ServerProgram host(hostOptions);
    if (!host.Start(&run->failure)) return;

    XWindowDriver x(desktop.display());
    run->failure = DriveTheHost(x, host, plan, SoundSink(plan), run);
    // After its close button the host ends by itself; otherwise as a service manager ends it.
    run->host = run->failure.empty() ? host.Wait(60) : host.Stop();
    run->soundBytes = PlayedSoundBytes(SoundSink(plan));
    run->aviFiles = FilesIn(run->recordFolder);
}

}  // namespace kova_test
