// A site's settings reply as the monitoring client's modem link receives it: the check that
// decides whether it is used, kept for later or ends the call.
#include <cstdint>
#include <vector>

#include "fuzz/seed_writer.h"
#include "lib/protocol/settings_protocol.h"
#include "settings_reply_check.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (int slot : {0, 3, 17}) {
        std::vector<uint8_t> reply(settings_protocol::kBufferBytes);
        std::vector<uint8_t> blob(40, 7);
        std::copy(blob.begin(), blob.end(), reply.begin() + settings_protocol::kHeadBytes);
        reply.resize(settings_protocol::WriteReply(reply.data(), reply.size(), 1, slot, blob.size()));
        reply.insert(reply.begin(), static_cast<uint8_t>(slot));  // the camera asked for
        seeds.push_back(reply);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string why;
    // The first byte is the camera that was asked for; a copy, so that reads past the end show.
    const std::vector<uint8_t> reply(data + 1, data + size);
    monitor::CheckSettingsReply(reply.data(), reply.size(), data[0] % 20 - 1, &why);
    return 0;
}
