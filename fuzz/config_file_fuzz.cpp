// The whole configuration file through the parse the server uses before it applies anything,
// then the cameras' part through the channel set's own loader, which must take exactly what
// the parse measured (else the server refuses a file it had found sound). The display layout's
// loader needs the drawing layer, so its six integers are only measured here. The file the
// writers make of what was taken must parse again, to the same length.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/core_seeds.h"
#include "fuzz/member_seeds.h"
#include "fuzz/seed_writer.h"
#include "lib/persistence/blob.h"
#include "server/core/core_settings.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"

namespace {

using core_settings::kDisplayLayoutBytes;

// Shared between runs: eighteen cameras hold megabytes.
CChannelBank& Bank() {
    static CChannelBank bank(nullptr);
    return bank;
}

std::vector<uint8_t>& Scratch() {
    static std::vector<uint8_t> scratch(core_settings::kMaxConfigBytes);
    return scratch;
}

// A layout as a running display saves it: cycling every 10 s, mode 1, zoomed.
std::vector<uint8_t> DisplayLayout() {
    std::vector<uint8_t> bytes(kDisplayLayoutBytes);
    BlobWriter w(bytes.data(), bytes.size());
    for (int v : {1, 10, 1, 0, 1, 1}) w.WriteInt(v);
    if (!w.ok()) std::abort();
    return bytes;
}

// Eighteen cameras with a little of everything, each blob by the camera blob's writer.
std::vector<uint8_t> FilledCameras() {
    CameraMembers members;
    FillMembers(members);
    std::vector<uint8_t> out;
    std::vector<uint8_t> blob(1 << 16);
    for (int i = 0; i < CChannelBank::kCameras; ++i) {
        CameraBlobValues values;
        values.enabled = i % 2;
        values.name = "Camera " + std::to_string(i + 1);
        const int n = CameraSettingsBlob::Write(blob.data(), blob.size(), values, members);
        if (n <= 0) std::abort();
        out.insert(out.end(), blob.begin(), blob.begin() + n);
    }
    return out;
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    const std::vector<uint8_t> display = DisplayLayout();
    std::vector<uint8_t> plain(core_settings::kMaxConfigBytes);
    const int plainBytes = Bank().SaveCameras(plain.data(), plain.size());
    if (plainBytes <= 0) std::abort();
    plain.resize(static_cast<size_t>(plainBytes));
    const std::vector<uint8_t> filled = FilledCameras();
    const std::vector<CoreFileValues> cores = SampleCores();
    for (const std::vector<uint8_t>* cameras : {&std::as_const(plain), &filled}) {
        for (const CoreFileValues& core : cores) {
            const std::optional<FuzzSeed> seed = WriteConfigFile(display.data(), cameras->data(), cameras->size(), core);
            if (!seed) std::abort();
            seeds.push_back(*seed);
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietPasswordLog();
    ConfigFileParts parts;
    std::string reason;
    if (!ParseConfigFile(data, size, parts, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (parts.used > size || parts.channelSetAt + parts.channelSetBytes > parts.used ||
        parts.channelSetBytes < kDisplayLayoutBytes)
        std::abort();

    const uint8_t* display = data + parts.channelSetAt;
    const uint8_t* cameras = display + kDisplayLayoutBytes;
    const size_t cameraBytes = parts.channelSetBytes - kDisplayLayoutBytes;
    CChannelBank& bank = Bank();
    // A file damaged inside some cameras' blobs gives the others' blobs alone.
    if (parts.damagedCameras.empty() ? bank.LoadCameras(cameras, cameraBytes) != static_cast<int>(cameraBytes)
                                     : !bank.LoadCameraBlobs(parts.cameras))
        std::abort();

    std::vector<uint8_t>& saved = Scratch();
    const int savedBytes = bank.SaveCameras(saved.data(), saved.size());
    if (savedBytes <= 0) std::abort();
    const std::optional<FuzzSeed> rewritten =
        WriteConfigFile(display, saved.data(), static_cast<size_t>(savedBytes), parts.core);
    if (!rewritten) std::abort();
    ConfigFileParts again;
    if (!ParseConfigFile(rewritten->data(), rewritten->size(), again, reason) || again.used != rewritten->size())
        std::abort();
    return 0;
}
