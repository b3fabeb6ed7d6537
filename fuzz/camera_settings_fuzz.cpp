// A camera's settings blob, as the configuration file and a remote setting deliver it: the
// camera's own values and its nine member blobs.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/member_seeds.h"
#include "fuzz/seed_writer.h"
#include "server/channels/camera_settings_blob.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    CameraMembers plain, filled;
    FillMembers(filled);
    CameraBlobValues values;
    values.enabled = 1;
    values.name = "Gate";
    CameraBlobValues sounding = values;
    sounding.alarmSound = 1;
    sounding.soundFile = "/srv/sounds/bell.wav";
    for (auto [v, m] : {std::pair{&values, &plain}, std::pair{&sounding, &filled}}) {
        FuzzSeed blob(1 << 16);
        const int n = CameraSettingsBlob::Write(blob.data(), blob.size(), *v, *m);
        if (n <= 0) std::abort();
        blob.resize(static_cast<size_t>(n));
        seeds.push_back(blob);
    }
    seeds.push_back({0, 0, 0, 0});
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CameraSettingsBlob blob;
    const int used = blob.Parse(data, size);
    if (used < 0 || static_cast<size_t>(used) > size) std::abort();
    return 0;
}
