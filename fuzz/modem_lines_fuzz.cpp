// The lines a modem answers with: result codes, and its offer of voice sample modes, which
// picks how a voice call's clip is sent.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/seed_writer.h"
#include "platform/audio/wave_format.h"
#include "platform/modem/result_codes.h"
#include "platform/modem/voice_samples.h"

namespace {

// The seed is the text's bytes as they stand, with no selector or piece byte, since this target
// reads its whole input as text.
FuzzSeed Text(std::string_view text) { return FuzzSeed(text.begin(), text.end()); }

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    return {Text("OK\r\nCONNECT 9600/ARQ\r\nNO CARRIER\r\nRING\r\nVCON\r\nBUSY\r\n"),
            Text("0,\"SIGNED PCM\",(8000),(0),(0)\r\n1,\"UNSIGNED PCM\",(8000)\r\n"
                 "129,\"16-BIT LINEAR\",(7200,8000,11025),(0),(0)\r\nOK\r\n"),
            Text("  NO DIALTONE  \r\nERROR\r\nNO ANSWER\r\n")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    // Splits at each CR or LF alone, so CRLF leaves an empty line between. Looping while at <=
    // size gives a last empty line after a trailing break, and one empty line for empty input.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        plat::ParseModemResult(line);
        lines.emplace_back(line);
        at = end + 1;
    }
    // The gathered lines are offered to the mode choice for both 8-bit and 16-bit mono 8000 Hz
    // PCM.
    for (uint16_t bits : {8, 16}) plat::ChooseVoiceSampleMode(lines, plat::PcmFormat(8000, 1, bits));
    return 0;
}
