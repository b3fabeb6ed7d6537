/*
 * Sets up a client that dials the server over the simulated phone line and checks that it shows a
 * picture. The constructor starts the line and writes the client's site, Start launches the client
 * and hands the Connect click and picture wait to a thread running Dial, and Finish joins that
 * thread and stops the client. Failures in the constructor or Start are written to result_.failure
 * and leave client_ null, so later calls skip the client.
 */
#include "modem_dial_step.h"

#include "dial_in_site.h"
#include "server_setup.h"
#include "step_support.h"
#include "x_window_driver.h"

namespace kova_test {

namespace {

// Cells the client's window shows a picture in, of the first `cells`.
std::vector<int> CellsShown(const QImage& window, int cells) {
    std::vector<int> shown;
    for (int c = 0; c < cells; ++c)
        if (CellShowsAPicture(window, c)) shown.push_back(c);
    return shown;
}

}  // namespace

ModemDialStep::ModemDialStep(const std::string& root, const std::string& display, const std::string& name,
                             const std::string& password)
    : line_(PHONE_LINE_PROGRAM, QuickLineArguments()), display_(display) {
    if (!line_.ok()) {
        result_.failure = "the telephone line did not start";
        return;
    }
    client_ = std::make_unique<ServerProgram>(MonitoringClientOptions(root, display));
    // The server's line answers the first of the line's two numbers.
    if (!WriteSiteSetup(*client_, DialInSite(name, password, "100"))) {
        result_.failure = "the site could not be written";
        client_.reset();
    }
}

ModemDialStep::~ModemDialStep() {
    // Joining keeps the thread from outliving the members it uses; destroying a joinable
    // std::thread calls std::terminate.
    if (dialling_.joinable()) dialling_.join();
}

void ModemDialStep::Start(int seconds) {
    if (!client_) return;
    if (!client_->Start(&result_.failure)) {
        result_.ending = client_->Stop();
        client_.reset();
        return;
    }
    dialling_ = std::thread([this, seconds] { Dial(seconds); });
}

void ModemDialStep::Dial(int seconds) {
    XWindowDriver x(display_);
    if (!x.FindWindowOf(client_->Pid(), 60)) {
        result_.failure = "no window of the client";
        return;
    }
    if (!x.Click(kConnectButton.x(), kConnectButton.y(), 1)) {
        result_.failure = "xdotool";
        return;
    }
    // The call rings, connects and logs in; the first picture comes at the line's pace.
    QImage shot;
    // Assigning inside the predicate keeps the last grab and its cells, so a timeout still reports
    // the final look.
    if (!PollFor([&] { return !(result_.cellsShown = CellsShown(shot = x.Grab(), 16)).empty(); }, seconds))
        result_.failure = "no picture in the cells after Connect";
    KeepShot(shot, "zeltremote-modem");
}

ModemDialResult ModemDialStep::Finish() {
    if (dialling_.joinable()) dialling_.join();
    // client_ is null after a failed construction or Start, so the ending keeps its default.
    if (client_) result_.ending = client_->Stop();
    client_.reset();
    return result_;
}

}  // namespace kova_test
