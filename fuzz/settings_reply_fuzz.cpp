// The client's gathering of TCP 913 replies: bytes from a hostile server, in pieces of any
// size, for a slot the second byte picks; the settings bytes of a reply it takes are read as
// the voice modem list too, and the whole input as a reply that came whole. A reply the
// gatherer takes must keep what it checked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/asked_reply.h"
#include "lib/persistence/blob.h"
#include "lib/protocol/settings_reply_gatherer.h"

using settings_protocol::ReplyGatherer;

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // A list of two modem lines as the settings bytes, and a reply without settings.
    std::vector<uint8_t> list(64);
    BlobWriter out(list.data(), list.size());
    out.WriteInt(2);
    out.WriteString("Line 1");
    out.WriteString("Line 2");
    list.resize(out.offset());
    for (const std::vector<uint8_t>& body : {list, std::vector<uint8_t>{}}) {
        std::vector<uint8_t> reply(settings_protocol::kGetRequestBytes + body.size());
        std::copy(body.begin(), body.end(), reply.begin() + settings_protocol::kHeadBytes);
        settings_protocol::WriteReply(reply.data(), reply.size(), body.empty() ? 0 : 1, 4, body.size());
        seeds.push_back(AskedReplySeed(4, reply));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same bytes as a reply that came whole (the modem link's), for the slot they name.
    if (const auto whole = settings_protocol::ReadWholeReply(data, size, 4, nullptr))
        if (whole->body.size() > settings_protocol::kMaxReplyBlobBytes || whole->hasSettings == whole->body.empty())
            std::abort();
    return GatherAskedReply<ReplyGatherer>(data, size, [](const ReplyGatherer& gatherer, int32_t asked) {
        const std::vector<uint8_t>& settings = gatherer.Settings();
        if (gatherer.Slot() != asked || asked < 0 || asked >= settings_protocol::kClientSlots ||
            settings.size() > settings_protocol::kMaxReplyBlobBytes || gatherer.HasSettings() == settings.empty())
            std::abort();
        std::vector<std::string> names;
        if (settings_protocol::ReadVoiceDevices(settings.data(), settings.size(), &names))
            for (const std::string& name : names)
                if (name.size() > settings_protocol::kMaxVoiceDeviceName) std::abort();
    });
}
