/*
 * Helpers for the viewer tests. They write the control's profile with one server and account, send
 * the sound library's default output into a file, measure how much sound was written, and judge
 * from a grab whether a viewer cell shows a live picture.
 */
#include "okarin_user_setup.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "webcontrol/viewer/session/layout_model.h"

namespace kova_test {

void WriteControlUserSetup(const std::string& address, const ServerAccount& account) {
    plat::Profile profile("Okarin");
    profile.WriteInt("", "ServerNumber", 1);
    profile.WriteString("ServerGroup\\Server0", "IPAddr", address);
    profile.WriteString("ServerGroup\\Server0", "Username", account.name);
    profile.WriteString("ServerGroup\\Server0", "Password", plat::Protect(account.password).value());
    profile.WriteInt("CameraInfo\\Live\\Audio", "CameraName0", 1);
}

void WriteSoundFileOutput(const std::string& config, const std::string& sink) {
    // The file plugin writes raw samples to sink, and its null slave keeps anything from reaching
    // a sound device.
    std::ofstream(config) << "pcm.!default { type file; slave.pcm { type null }; file \"" << sink
                          << "\"; format \"raw\" }\n";
}

long PlayedSoundBytes(const std::string& sink) {
    struct stat st {};
    // A sink that does not exist yet counts as 0 bytes, so polling before the first write just
    // sees nothing played.
    return ::stat(sink.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

bool ViewerCellIsLive(const QImage& viewer, int cell) {
    if (viewer.isNull()) return false;
    const okarin::CellRect r = okarin::LayoutModel::Cell(0, cell);
    const int x0 = 12 + r.left, y0 = 11 + r.top;
    // A grab too small to hold the cell's 160x120 area is never live.
    if (viewer.width() < x0 + 160 || viewer.height() < y0 + 120) return false;
    bool label = false, varied = false;
    const QRgb first = viewer.pixel(x0 + 40, y0 + 40);
    for (int y = y0 + 20; y < y0 + 100; ++y)
        for (int x = x0 + 10; x < x0 + 150; ++x) varied = varied || viewer.pixel(x, y) != first;
    for (int y = y0 + 105; y < y0 + 120; ++y)
        for (int x = x0 + 120; x < x0 + 160; ++x) label = label || (viewer.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    return label && varied;
}

}  // namespace kova_test
