// WAV files the user picks for alarm sounds and voice calls: parsed, and a voice call's clip
// converted to each sample mode a modem may take.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/seed_writer.h"
#include "platform/audio/wav_file.h"
#include "platform/modem/voice_samples.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<uint8_t> samples(400);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37);
    std::vector<FuzzSeed> seeds;
    for (auto [rate, channels, bits] : {std::tuple{8000u, 1, 16}, std::tuple{8000u, 1, 8}, std::tuple{22050u, 2, 16}})
        seeds.push_back(plat::BuildWav(plat::PcmFormat(rate, static_cast<uint16_t>(channels), static_cast<uint16_t>(bits)),
                                       samples.data(), samples.size()));
    plat::WaveFormat gsm;
    gsm.formatTag = plat::kWaveFormatGsm610;
    gsm.avgBytesPerSec = 1625;
    gsm.blockAlign = 65;
    gsm.bitsPerSample = 0;
    seeds.push_back(plat::BuildWav(gsm, samples.data(), 65 * 2));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::WavClip clip;
    std::string error;
    if (!plat::ParseWav(data, size, &clip, &error)) return 0;
    // As a voice call does: the modems' usual offers, then the clip in the mode chosen.
    for (const std::vector<std::string>& offer :
         {std::vector<std::string>{"129,\"16-BIT LINEAR\",(7200,8000,11025),(0),(0)"},
          std::vector<std::string>{"1,\"8-BIT LINEAR\",(8000),(0),(0)"}}) {
        const std::optional<plat::VoiceSampleMode> mode = plat::ChooseVoiceSampleMode(offer, clip.format);
        if (mode) plat::ConvertVoiceSamples(clip.data, clip.format.bitsPerSample, *mode);
    }
    return 0;
}
