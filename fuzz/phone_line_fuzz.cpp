// The simulated telephone line reads whatever a modem line writes: its modems take the bytes
// as commands, and its trace reads a call's bytes as the packet link's frames.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "at_modem.h"
#include "frame_trace.h"
#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "platform/modem/modem_packet.h"

namespace {

FuzzSeed Text(std::string_view text) { return FuzzSeed(text.begin(), text.end()); }

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds = {Text("\x10" "ATE0V1Q0&C1&D2&K3S0=0S7=30L3M1\rAT+MS=,1,9600,38400\rATDT100\r"),
                                   Text("\x01" "ATS7?S12=2\rATV0Q1\rAT+FCLASS=?\rATH\rATO\rATA\rATZ\r")};
    const std::vector<uint8_t> message(1200, 0x41);
    for (const auto& packet : plat::BuildDataPackets(message.data(), message.size(), 1, 7, 1, plat::kPacketDataAck)) {
        FuzzSeed seed = {0x20};
        seed.insert(seed.end(), packet.begin(), packet.end());
        seeds.push_back(seed);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    phone::AtModem modem(38400, 1000);
    phone::FrameTrace trace;
    std::vector<std::string> lines;
    phone::Micros now = 0;
    FeedInPieces(data, size, [&](const uint8_t* piece, size_t n) {
        phone::AtModem::Output out;
        modem.FromHost(piece, n, now, out);
        // Calls come and go as the exchange would answer the modem's requests.
        if (out.request == phone::AtModem::Request::Dial) modem.CallUp(out);
        if (piece[0] == 'R') modem.Ring(now, out);
        modem.Tick(now += 700000, out);
        trace.Feed(piece, n, lines);
        return true;
    });
    return 0;
}
