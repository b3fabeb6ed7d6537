/*
 * Checks a server window after a remote rename. Both labels are first drawn offscreen with the
 * server's CChannelBank and CLiveDisplay over a black frame. The pixels near each label's colour
 * are collected. Grabs of the server's largest window are then polled until at least 90% of the
 * new name's pixels show that colour. Pixels the new name also fills are taken out of the old
 * name's set, so oldShown counts only letters unique to the old name.
 */
#include "server_window_step.h"

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "server/app/main_window.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/channels/channel_count.h"
#include "server/core/dvr_core.h"
#include "server/display/live_display.h"
#include "near_colour.h"
#include "step_support.h"

namespace kova_test {

namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y) of the video area

// The letters' smoothed edges and the window's own text smoothing may differ a little.
constexpr int kTolerance = 40;

// The pixels of the video area that the label `name` of camera `camera` fills with its
// colour, drawn by the server's live display over a black picture.
Pixels LetterPixels(int cameras, int camera, const std::string& name, plat::COLORREF* colour) {
    // The channel count is set before the bank is built and restored after the inner scope has
    // destroyed the bank and display.
    const int savedChannels = g_nChannels;
    g_nChannels = cameras;
    Pixels letters;
    {
        plat::BackBuffer buffer;
        CChannelBank bank(nullptr);
        bank.EnableChannel(camera, 1);
        bank.SetChannelShown(camera, 1);
        CCamera& shown = *bank.GetCamera(camera);
        shown.SetName(name);
        // The frame is all zero, so only the label carries the camera's colour and the pixel scan
        // picks out just its letters.
        const std::vector<uint8_t> black(CCamera::kFrameBytes, 0);
        bank.DeliverCameraFrame(camera, black.data());
        CLiveDisplay display(bank, buffer);
        display.SetMode(FirstStartLayoutMode(cameras));
        display.ResetCellChannels();
        display.DrawChannel(shown, camera, 0);
        *colour = shown.GetColor();
        // The surface is read under the buffer's lock.
        std::lock_guard<std::mutex> hold(buffer.lock());
        for (int y = 0; y < CLiveDisplay::kHeight; ++y)
            for (int x = 0; x < CLiveDisplay::kWidth; ++x)
                if (NearColour(buffer.surface().PixelAt(x, y), *colour, kTolerance)) letters.insert({x, y});
    }
    g_nChannels = savedChannels;
    return letters;
}

bool ShowsVideoArea(const QImage& window) {
    // A null grab has zero width and height, so it fails this check.
    return window.width() >= CMainWindow::kVideoX + CLiveDisplay::kWidth &&
           window.height() >= CMainWindow::kVideoY + CLiveDisplay::kHeight;
}

// The part of `letters` the window shows near `colour`.
double ShownPart(const QImage& window, const Pixels& letters, plat::COLORREF colour) {
    // Returns 0 for an empty letter set or a grab too small to hold the video area. Otherwise it
    // returns the fraction matched; for example, 180 of 200 pixels gives 0.9.
    if (letters.empty() || !ShowsVideoArea(window)) return 0;
    int shown = 0;
    for (const auto& [x, y] : letters) {
        const QRgb p = window.pixel(CMainWindow::kVideoX + x, CMainWindow::kVideoY + y);
        shown += NearColour(plat::Rgb(qRed(p), qGreen(p), qBlue(p)), colour, kTolerance);
    }
    return static_cast<double>(shown) / static_cast<double>(letters.size());
}

}  // namespace

ServerWindowResult CheckServerWindowLabel(XWindowDriver& x, pid_t server, int cameras, int camera,
                                          const std::string& newName, const std::string& oldName, int seconds) {
    ServerWindowResult result;
    plat::COLORREF colour = 0, oldColour = 0;
    const Pixels newLetters = LetterPixels(cameras, camera, newName, &colour);
    Pixels oldLetters = LetterPixels(cameras, camera, oldName, &oldColour);
    // Leaves only the old name's pixels that the new name does not also fill.
    for (const auto& p : newLetters) oldLetters.erase(p);
    result.newLetterPixels = static_cast<int>(newLetters.size());
    result.oldLetterPixels = static_cast<int>(oldLetters.size());
    // If the new name's letters cover all of the old name's, oldLetters is empty and this fails as
    // well.
    if (newLetters.empty() || oldLetters.empty()) {
        result.failure = "the labels drew no letters";
        return result;
    }
    // The window search has its own fixed 60 seconds, apart from `seconds`.
    if (!x.FindWindowOf(server, 60)) {
        result.failure = "no window of the server";
        return result;
    }
    QImage shot;
    // The cell's next picture brings the name.
    PollFor(
        [&] {
            shot = x.Grab();
            result.newShown = ShownPart(shot, newLetters, colour);
            return result.newShown >= 0.9;
        },
        seconds);
    if (!ShowsVideoArea(shot)) {
        result.failure = shot.isNull() ? "the window cannot be read" : "the window is smaller than its video area";
        return result;
    }
    // Measured on the same last grab, with the old label's colour.
    result.oldShown = ShownPart(shot, oldLetters, oldColour);
    // The grab is kept whether or not the new name reached 0.9.
    KeepShot(shot, "server-window-renamed");
    return result;
}

}  // namespace kova_test
