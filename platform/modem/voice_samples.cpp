/*
 * Turns a clip into what a voice modem accepts. ChooseVoiceSampleMode parses the modem's AT+VSM=?
 * lines into a mode id, ConvertVoiceSamples reshapes the clip's bytes to that mode's width and
 * signedness, and AppendDleShielded escapes the stream for AT+VTX. IsFarEndGoneCode sorts the DLE
 * codes the modem reports during a call.
 */
#include "platform/modem/voice_samples.h"

#include <cctype>
#include <cstdlib>

#include "platform/modem/number_ranges.h"

namespace plat {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::optional<VoiceSampleMode> ChooseVoiceSampleMode(const std::vector<std::string>& offer,
                                                     const WaveFormat& clip) {
    // Only mono 8 kHz PCM at 8 or 16 bits is accepted, since nothing here resamples or mixes
    // channels.
    if (clip.formatTag != kWaveFormatPcm || clip.channels != 1 || clip.samplesPerSec != 8000 ||
        (clip.bitsPerSample != 8 && clip.bitsPerSample != 16))
        return std::nullopt;
    std::optional<VoiceSampleMode> eightBit;
    for (const std::string& raw : offer) {
        // The line is upper-cased, so name matching ignores case; the "+VSM:" prefix may or may
        // not be present.
        std::string line = Upper(raw);
        if (line.rfind("+VSM:", 0) == 0) line.erase(0, 5);
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) continue;
        char* end = nullptr;
        // The line must begin with the mode number; a line that begins otherwise, or a number
        // outside 0..255, is skipped.
        const long id = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || id < 0 || id > 255) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        if (!RangesHold(line.substr(close + 1), 8000)) continue;
        const bool linear = name.find("LINEAR") != std::string::npos || name.find("PCM") != std::string::npos;
        // A name must say LINEAR or PCM and must not mention LAW or ADPCM. "8-BIT LINEAR" passes,
        // but "LINEAR ADPCM" does not.
        if (!linear || name.find("LAW") != std::string::npos || name.find("ADPCM") != std::string::npos) continue;
        VoiceSampleMode mode;
        mode.id = static_cast<int>(id);
        // The first 16-bit mode wins at once. An 8-bit mode is only kept as a fallback, and only
        // the first one found.
        if (name.find("16") != std::string::npos) return mode;
        // Eight-bit modes are unsigned unless they say they are signed.
        mode.bits = 8;
        // "UNSIGNED" contains "SIGNED", so both tests are needed.
        mode.isSigned = name.find("SIGNED") != std::string::npos && name.find("UNSIGNED") == std::string::npos;
        if (!eightBit) eightBit = mode;
    }
    return eightBit;
}

std::vector<uint8_t> ConvertVoiceSamples(const std::vector<uint8_t>& samples, int clipBits,
                                         const VoiceSampleMode& mode) {
    std::vector<uint8_t> out;
    if (clipBits == 16 && mode.bits == 16) return samples;
    if (clipBits == 16) {
        // The high byte of each little-endian sample.
        out.reserve(samples.size() / 2);
        // Starts at index 1 to take each sample's high byte; an odd trailing byte is dropped. For
        // unsigned output the top bit is flipped, so sample 0x8000 becomes 0x00.
        for (size_t i = 1; i < samples.size(); i += 2)
            out.push_back(mode.isSigned ? samples[i] : static_cast<uint8_t>(samples[i] ^ 0x80));
        return out;
    }
    // WAV keeps 8-bit sound unsigned.
    if (mode.bits == 8) {
        out = samples;
        if (mode.isSigned)
            for (uint8_t& b : out) b ^= 0x80;
        return out;
    }
    // Each unsigned byte becomes the high byte of a 16-bit sample with its sign bit flipped and a
    // zero low byte. For example, 0xFF becomes 0x00,0x7F.
    out.reserve(samples.size() * 2);
    for (uint8_t b : samples) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(b ^ 0x80));
    }
    return out;
}

void AppendDleShielded(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(data[i]);
        // With DLE doubled, the bytes 10 03 in the sound go out as 10 10 03, so the modem never
        // reads them as DLE ETX.
        if (data[i] == kDle) out.push_back(kDle);
    }
}

bool IsFarEndGoneCode(uint8_t code) { return code == 'b' || code == 'd' || code == 's' || code == 'h'; }

}  // namespace plat
