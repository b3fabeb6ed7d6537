#pragma once
// The browser control's host, the real program on an X display of its own, run as its user
// runs it during the recorded minute: the control registered with the real registration tool,
// the server's page opened with the account typed into the host's prompt, the viewer's
// sixteen live cells, the first camera's microphone into the sound output (a file here), and
// two channels recorded into AVI files through the recording dialog, all with real clicks
// and keys (xdotool).
#include <QtGui/QImage>

#include <string>
#include <vector>

#include "server_program.h"
#include "server_setup.h"

namespace kova_test {

struct BrowserHostPlan {
    std::string root;  // an existing folder for the programs' homes and the recordings
    int portOffset = 0;  // the server's
    ServerAccount account;  // typed into the host's prompt; the control's address book holds it
};

struct BrowserHostRun {
    std::string failure;  // the step where driving the host failed; empty: none
    ServerEnding registration, host;
    std::vector<int> liveCells;  // the cells that showed a live picture at the last look
    QImage viewer;               // the viewer's window then
    long soundBytes = 0;         // what the sound output's file held at the end
    std::string recordFolder;
    std::vector<std::string> aviFiles;  // the recording folder's files after the host ended
};

// The channels the host records, and for how long once both files are open.
inline constexpr int kHostRecordedChannels = 2;
inline constexpr int kHostRecordingSeconds = 8;

// What the user set up before: the control's address book and the sound output. It swaps this
// process's folders while it writes, so it runs before other threads that may do so.
void PrepareBrowserHost(const BrowserHostPlan& plan);
// Runs the host (on a thread of its own while the minute goes on).
void RunBrowserHost(const BrowserHostPlan& plan, BrowserHostRun* run);

}  // namespace kova_test
