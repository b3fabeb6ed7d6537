#pragma once
// The reliable message link over a connected data call: messages on numbered channels are
// cut into packets, sent four unacknowledged at most, resent when no acknowledgement comes,
// and reassembled on the far side. The owner sends and receives whole messages from its own
// thread; the line's thread feeds the bytes that arrive and writes what the link gives it.
// No write happens under the link's lock, so a slow modem never holds up the owner.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/event.h"
#include "platform/base/tick.h"
#include "platform/modem/packet_receiver.h"

namespace plat {

class ModemPacketLink {
public:
    struct Timing {
        uint32_t resendMs = 3000;   // an unacknowledged packet goes again after this long
        int maxResends = 16;        // then it is given up
        size_t window = 4;          // packets awaiting acknowledgement at once
        size_t maxQueuedMessages = 64;       // outgoing messages waiting
        size_t maxReceivedPerChannel = 16;   // complete messages nobody took yet, per channel
        uint32_t receivedExpireMs = 60000;   // and how long they wait
        ModemPacketReceiver::Limits receiver;
    };
    using Packets = std::vector<std::vector<uint8_t>>;

    ModemPacketLink();
    explicit ModemPacketLink(Timing timing);
    ModemPacketLink(const ModemPacketLink&) = delete;
    ModemPacketLink& operator=(const ModemPacketLink&) = delete;

    // Owner side, any thread.
    // Queues a message; its id (1 to 10,240), or 0 when the link is down, the message is
    // empty or too large, or the queue is full.
    int Send(const uint8_t* data, size_t size, int channel, int burst, int kind);
    // Copies the oldest complete message of `channel` (cut to `capacity`) and returns its
    // size; 0 after `timeoutMs` without one, when the link goes down, or when `stop` is set.
    size_t Receive(uint8_t* buffer, size_t capacity, uint32_t timeoutMs, int channel, Event* stop = nullptr);
    bool HasMessage(int channel) const;
    bool IsUp() const;
    // The bytes received so far end with a whole packet that was taken (see the receiver).
    bool EndsOnAWholePacket() const;

    // Line side (the line's thread).
    void SetUp(bool up);
    // Takes received bytes; `out` gets the packets to write now (acknowledgements, resends),
    // `outside` (when given) the bytes that were no part of a packet.
    void OnBytes(const uint8_t* data, size_t size, Tick now, Packets& out, std::vector<uint8_t>* outside = nullptr);
    // Resends what waited too long and takes the next fragments the window allows.
    void Pump(Tick now, Packets& out);
    // Milliseconds until Pump has resend work, kInfinite when none.
    uint32_t NextDueMs(Tick now) const;
    // Set while fragments wait and the window has room: the line polls its fd.
    Event& SendReady() { return sendReady_; }
    // Empties every queue (the call ended). Message ids continue.
    void Reset();

    struct Counters {
        uint64_t packetsSent = 0;
        uint64_t resends = 0;
        uint64_t givenUp = 0;           // packets dropped after their last resend
        uint64_t receivedDropped = 0;   // complete messages nobody took in time or room
    };
    Counters GetCounters() const;
    size_t AwaitingAck() const;
    const ModemPacketReceiver& Receiver() const { return receiver_; }

private:
    struct OutMessage {
        int channel = 0;
        int burst = 1;
        std::deque<std::vector<uint8_t>> packets;
    };
    struct Awaiting {
        PacketRef ref;
        std::vector<uint8_t> packet;
        Tick lastSent = 0;
        int resends = 0;
    };
    struct Received {
        std::vector<uint8_t> bytes;
        Tick arrived = 0;
    };

    void PumpLocked(Tick now, Packets& out);
    bool QueueReceivedLocked(ReceiverOutput& got, Tick now);
    void TakeNextFragmentsLocked(Tick now, Packets& out);
    void ResendLocked(Awaiting& a, Tick now, Packets& out);
    void UpdateSendReadyLocked();
    void ExpireReceivedLocked(Tick now);

    const Timing timing_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    Event sendReady_{true, false};
    bool up_ = false;
    int nextId_ = 1;
    std::deque<OutMessage> outgoing_;
    int burstCount_ = 0;
    std::list<Awaiting> awaiting_;
    ModemPacketReceiver receiver_;
    std::map<int, std::deque<Received>> received_;
    Counters counters_;
};

}  // namespace plat
