// A shared object built from the libraries the browser control links: if any of them were not
// position-independent, this would not link. The probe runs a little of each, so the loaded
// copy is known to work, not only to load.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/codec/jpeg_codec.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/pictures/image_helpers.h"
#include "lib/protocol/video_protocol.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"

extern "C" __attribute__((visibility("default"))) int KovaSharedObjectProbe() {
    constexpr int kWidth = 16, kHeight = 16;
    std::vector<uint8_t> rgb(kWidth * kHeight * 3, 0x80), dib(rgb.size());
    RgbToDib24(kWidth, kHeight, rgb.data(), dib.data());
    std::vector<uint8_t> jpeg(64 * 1024);
    int produced = 0;
    CJpegCodec codec;
    if (!codec.Compress(kWidth, kHeight, 75, dib.data(), jpeg.data(), static_cast<int>(jpeg.size()), &produced, 0) ||
        produced <= 0)
        return 0;
    if (dayfile::CleanCameraName("a/b") != "a_b") return 0;
    uint8_t request[video_protocol::kRequestBytes];
    video_protocol::WriteRequest(request, "viewer", "pw", 5);
    if (video_protocol::ParseRequest(request).channel != 5) return 0;
    if (plat::LanguageIdFromLocale("en_US.UTF-8") != 0x0409) return 0;
    // A language library looked for in a folder that has none: the loader runs and finds nothing.
    if (plat::LoadLanguageResourceDll(plat::kAppServer, "/nonexistent-folder") != nullptr) return 0;
    return 1;
}
