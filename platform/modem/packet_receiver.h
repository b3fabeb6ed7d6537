#pragma once
// The receiving half of the modem link as a state machine fed with the bytes that arrive:
// it finds packets in the stream, checks every header field before it copies anything,
// reassembles messages and says what the link must answer. Every caller reaches it before
// any login, so nothing it is fed can make it read or write outside its bounds or grow
// without limit: the stream buffer, the messages in reassembly and the ids it remembers are
// all bounded, and unfinished messages expire.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/tick.h"
#include "platform/modem/modem_packet.h"

namespace plat {

struct PacketRef {
    int channel = 0;
    int messageId = 0;
    int index = 0;
    bool operator==(const PacketRef&) const = default;
};

struct LinkMessage {
    int channel = 0;
    std::vector<uint8_t> bytes;
};

// What one feed produced.
struct ReceiverOutput {
    std::vector<std::vector<uint8_t>> replies;  // acknowledgements and resend requests to write
    std::vector<PacketRef> acknowledged;        // our packets the far end acknowledged
    std::vector<PacketRef> resendRequested;     // our packets the far end asks for again
    std::vector<LinkMessage> messages;          // messages in the order they completed
    // Bytes that are no part of a packet (line noise, the modem's own result codes), in the
    // order they came; a packet's own bytes never, whatever they hold.
    std::vector<uint8_t> outside;
};

class ModemPacketReceiver {
public:
    struct Limits {
        size_t streamBytes = 65536;          // bytes held while a packet is incomplete
        size_t maxMessages = 16;             // messages in reassembly at once
        size_t maxReassemblyBytes = 1 << 20; // their payloads together
        uint32_t expireMs = 60000;           // an unfinished message untouched this long goes
        size_t rememberedIds = 512;          // completed messages remembered to refuse repeats
    };

    ModemPacketReceiver() = default;
    explicit ModemPacketReceiver(Limits limits) : limits_(limits) {}

    void Feed(const uint8_t* data, size_t size, Tick now, ReceiverOutput& out);
    // Drops unfinished messages and remembered ids older than the expiry.
    void Expire(Tick now);
    // Forgets everything (a call ended).
    void Reset();

    size_t BufferedBytes() const { return stream_.size() - start_; }
    // The bytes fed so far end with a whole packet that was taken: none wait, none were
    // skipped or refused after it.
    bool EndsOnAWholePacket() const { return BufferedBytes() == 0 && lastWhole_; }
    size_t MessagesInReassembly() const { return pending_.size(); }
    size_t ReassemblyBytes() const { return pendingBytes_; }
    // Packets refused as damaged, and bytes skipped while looking for a packet.
    uint64_t RefusedPackets() const { return refused_; }
    uint64_t SkippedBytes() const { return skipped_; }
    // Unfinished messages given up to keep within the bounds.
    uint64_t EvictedMessages() const { return evicted_; }

private:
    struct Reassembly {
        int count = 0;
        int have = 0;
        size_t bytes = 0;
        Tick touched = 0;
        std::vector<std::vector<uint8_t>> fragments;
        std::vector<bool> held;
    };
    using Key = std::pair<int, int>;  // channel, message id

    void Parse(Tick now, ReceiverOutput& out);
    void Drop(size_t n);
    // Accepts a whole data packet; false when it is refused.
    bool Accept(const ModemPacketHeader& h, const uint8_t* payload, size_t size, Tick now, ReceiverOutput& out);
    void MakeRoom(size_t bytes, const Key* keep);
    void Remember(const Key& key, Tick now);

    Limits limits_;
    bool lastWhole_ = false;  // the last bytes parsed were a whole packet that was taken
    std::vector<uint8_t> stream_;
    size_t start_ = 0;
    std::map<Key, Reassembly> pending_;
    size_t pendingBytes_ = 0;
    std::deque<std::pair<Key, Tick>> completedOrder_;
    std::set<Key> completed_;
    uint64_t refused_ = 0;
    uint64_t skipped_ = 0;
    uint64_t evicted_ = 0;
};

}  // namespace plat
