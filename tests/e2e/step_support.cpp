/*
 * Holds helpers shared by the whole-system steps: options for starting the monitoring client and
 * tests on the client's window grabs. Cells are placed with CLiveDisplay's rectangles offset by
 * the client's video origin, and grabs are saved only on request.
 */
#include "step_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "monitor/remote_main_wnd.h"
#include "server/display/live_display.h"

namespace kova_test {

ServerProgramOptions MonitoringClientOptions(const std::string& root, const std::string& display) {
    ::mkdir(root.c_str(), 0700);
    ServerProgramOptions options;
    options.program = KOVA_ZELTREMOTE_PROGRAM;
    options.root = root;
    options.ports = {};
    options.syntheticDevices = 0;
    options.display = display;
    // As the server's: freed memory the sanitizer holds back would hide what the client keeps.
    options.asanOptions = "quarantine_size_mb=8";
    return options;
}

bool CellShowsAPicture(const QImage& window, int cell) {
    if (window.isNull()) return false;
    const plat::Rect r = CLiveDisplay::CellRect(0, cell);
    std::set<QRgb> colours;
    // Samples every third pixel inside a four-pixel margin. More than 40 distinct colours count as
    // a picture; a null grab counts as none.
    for (int y = r.top + 4; y < r.bottom - 4; y += 3)
        for (int x = r.left + 4; x < r.right - 4; x += 3)
            colours.insert(window.pixel(CRemoteMainWnd::kVideoX + x, CRemoteMainWnd::kVideoY + y));
    return colours.size() > 40;
}

QPoint CellMiddle(int cell) {
    const plat::Rect r = CLiveDisplay::CellRect(0, cell);
    return {CRemoteMainWnd::kVideoX + (r.left + r.right) / 2, CRemoteMainWnd::kVideoY + (r.top + r.bottom) / 2};
}

void KeepShot(const QImage& shot, const std::string& name) {
    // Nothing is saved when the variable is unset or empty, or when the grab is null.
    const char* dir = std::getenv("KOVA_E2E_SHOT_DIR");
    if (dir && *dir && !shot.isNull()) shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

}  // namespace kova_test
