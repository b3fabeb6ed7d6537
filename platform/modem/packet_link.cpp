/*
 * Carries whole messages over a packet stream. Send cuts a message into packets and queues it in
 * outgoing_. Pump, on the line's thread, resends overdue packets and moves fragments into `out`
 * while the window allows. OnBytes feeds arriving bytes to the receiver and drops acknowledged
 * packets from awaiting_. It also resends packets the far end asks for, and queues complete
 * messages per channel for Receive, which waits on arrived_. Only kPacketDataAck packets enter
 * awaiting_; other packets go once. All state sits under lock_, and sendReady_ is recomputed after
 * each change to up_, outgoing_ or awaiting_.
 */
#include "platform/modem/packet_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace plat {

ModemPacketLink::ModemPacketLink() : ModemPacketLink(Timing{}) {}

ModemPacketLink::ModemPacketLink(Timing timing) : timing_(timing), receiver_(timing.receiver) {}

int ModemPacketLink::Send(const uint8_t* data, size_t size, int channel, int burst, int kind) {
    // Arguments are checked before the lock is taken; a failure returns 0, a value no message id
    // takes.
    if (size == 0 || size > kMaxLinkMessageBytes || channel < 0 || channel > kMaxLinkChannel ||
        kind < kPacketData || kind > kPacketDataAck)
        return 0;
    std::lock_guard<std::mutex> hold(lock_);
    if (!up_ || outgoing_.size() >= timing_.maxQueuedMessages) return 0;
    const int id = nextId_;
    // Ids wrap from kMaxMessageId back to 1, so 0 stays the failure value.
    nextId_ = nextId_ >= kMaxMessageId ? 1 : nextId_ + 1;
    OutMessage m;
    m.channel = channel;
    // Clamped to fit the header byte. A burst of 0 is later treated as 1.
    m.burst = std::clamp(burst, 0, 255);
    for (auto& p : BuildDataPackets(data, size, channel, id, static_cast<uint8_t>(m.burst), static_cast<uint8_t>(kind)))
        m.packets.push_back(std::move(p));
    outgoing_.push_back(std::move(m));
    UpdateSendReadyLocked();
    return id;
}

size_t ModemPacketLink::Receive(uint8_t* buffer, size_t capacity, uint32_t timeoutMs, int channel, Event* stop) {
    std::unique_lock<std::mutex> hold(lock_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Once the link is down, messages still queued for the channel are no longer handed out.
        if (!up_) return 0;
        auto it = received_.find(channel);
        if (it != received_.end() && !it->second.empty()) {
            Received r = std::move(it->second.front());
            it->second.pop_front();
            // A message longer than capacity is cut, and its remaining bytes are discarded with
            // the entry.
            const size_t n = std::min(capacity, r.bytes.size());
            if (n > 0) std::memcpy(buffer, r.bytes.data(), n);
            return n;
        }
        if (stop && stop->IsSet()) return 0;
        // A stop event cannot wake the condition variable, so a waiter with one looks at it
        // every 20 ms; without one it sleeps until a message or the end.
        auto until = deadline;
        if (stop) until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        // A wake from the 20 ms stop check or a spurious wake just loops. At the real deadline,
        // one last look at the queue decides between 0 and another pass that delivers.
        if (arrived_.wait_until(hold, until) == std::cv_status::timeout && until == deadline) {
            auto again = received_.find(channel);
            if (!up_ || again == received_.end() || again->second.empty()) return 0;
        }
    }
}

bool ModemPacketLink::HasMessage(int channel) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = received_.find(channel);
    return it != received_.end() && !it->second.empty();
}

bool ModemPacketLink::EndsOnAWholePacket() const {
    std::lock_guard<std::mutex> hold(lock_);
    return receiver_.EndsOnAWholePacket();
}

bool ModemPacketLink::IsUp() const {
    std::lock_guard<std::mutex> hold(lock_);
    return up_;
}

void ModemPacketLink::SetUp(bool up) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        up_ = up;
        UpdateSendReadyLocked();
    }
    // Notified after unlocking so woken Receive calls do not block on lock_. A link set down makes
    // every waiter return 0.
    arrived_.notify_all();
}

void ModemPacketLink::OnBytes(const uint8_t* data, size_t size, Tick now, Packets& out, std::vector<uint8_t>* outside) {
    ReceiverOutput got;
    bool delivered = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        receiver_.Feed(data, size, now, got);
        // Swap replaces whatever `outside` held before with this feed's bytes.
        if (outside) outside->swap(got.outside);
        for (auto& reply : got.replies) out.push_back(std::move(reply));
        for (const PacketRef& ref : got.acknowledged)
            awaiting_.remove_if([&](const Awaiting& a) { return a.ref == ref; });
        for (const PacketRef& ref : got.resendRequested) {
            auto it = std::find_if(awaiting_.begin(), awaiting_.end(), [&](const Awaiting& a) { return a.ref == ref; });
            // A resend request for a packet already acknowledged or given up is ignored.
            if (it != awaiting_.end()) ResendLocked(*it, now, out);
        }
        awaiting_.remove_if([&](const Awaiting& a) { return a.resends > timing_.maxResends; });
        delivered = QueueReceivedLocked(got, now);
        // Acknowledgements free window slots, so sendReady_ may turn on here, but fragments only
        // go out in Pump.
        UpdateSendReadyLocked();
    }
    if (delivered) arrived_.notify_all();
}

bool ModemPacketLink::QueueReceivedLocked(ReceiverOutput& got, Tick now) {
    for (LinkMessage& m : got.messages) {
        auto& queue = received_[m.channel];
        // With 16 messages waiting, a 17th pushes out the oldest and counts a drop.
        if (queue.size() >= timing_.maxReceivedPerChannel) {
            queue.pop_front();
            ++counters_.receivedDropped;
        }
        queue.push_back(Received{std::move(m.bytes), now});
    }
    return !got.messages.empty();
}

void ModemPacketLink::ResendLocked(Awaiting& a, Tick now, Packets& out) {
    // Resends asked for by the far end count against the same budget as those of the
    // timer, so a packet that keeps arriving damaged is given up in the end.
    ++a.resends;
    // With maxResends 16, sixteen resends go out; the 17th call counts givenUp and sends nothing.
    // The callers' remove_if then removes the entry.
    if (a.resends > timing_.maxResends) {
        ++counters_.givenUp;
        return;
    }
    a.lastSent = now;
    ++counters_.resends;
    out.push_back(a.packet);
}

void ModemPacketLink::Pump(Tick now, Packets& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!up_) return;
    receiver_.Expire(now);
    PumpLocked(now, out);
}

void ModemPacketLink::PumpLocked(Tick now, Packets& out) {
    for (Awaiting& a : awaiting_)
        if (TicksSince(now, a.lastSent) >= timing_.resendMs) ResendLocked(a, now, out);
    awaiting_.remove_if([&](const Awaiting& a) { return a.resends > timing_.maxResends; });
    TakeNextFragmentsLocked(now, out);
    ExpireReceivedLocked(now);
    UpdateSendReadyLocked();
}

void ModemPacketLink::TakeNextFragmentsLocked(Tick now, Packets& out) {
    // Messages take turns: each sends up to its burst of fragments, then the next one.
    while (!outgoing_.empty() && awaiting_.size() < timing_.window) {
        OutMessage& m = outgoing_.front();
        std::vector<uint8_t> packet = std::move(m.packets.front());
        m.packets.pop_front();
        ++counters_.packetsSent;
        // The ref comes from the packet's own header: the channel, id and index that
        // acknowledgements carry.
        const ModemPacketHeader h = ReadPacketHeader(packet.data());
        if (h.kind == kPacketDataAck)
            awaiting_.push_back(Awaiting{PacketRef{h.channel, h.messageId, h.fragmentIndex}, packet, now, 0});
        out.push_back(std::move(packet));
        ++burstCount_;
        if (m.packets.empty()) {
            outgoing_.pop_front();
            burstCount_ = 0;
        } else if (burstCount_ >= std::max(1, m.burst)) {
            outgoing_.push_back(std::move(m));
            outgoing_.pop_front();
            burstCount_ = 0;
        }
    }
}

void ModemPacketLink::ExpireReceivedLocked(Tick now) {
    for (auto& [channel, queue] : received_) {
        // Each queue is in arrival order, so expiry stops at the first message that is still
        // fresh.
        while (!queue.empty() && TicksSince(now, queue.front().arrived) >= timing_.receivedExpireMs) {
            queue.pop_front();
            ++counters_.receivedDropped;
        }
    }
}

uint32_t ModemPacketLink::NextDueMs(Tick now) const {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t due = kInfinite;
    for (const Awaiting& a : awaiting_) {
        const uint32_t waited = TicksSince(now, a.lastSent);
        // For example, resendMs 3000 with a packet sent 1200 ms ago gives 1800; an overdue packet
        // gives 0. Waiting fragments are signalled by sendReady_ instead.
        due = std::min(due, waited >= timing_.resendMs ? 0 : timing_.resendMs - waited);
    }
    return due;
}

void ModemPacketLink::UpdateSendReadyLocked() {
    if (up_ && !outgoing_.empty() && awaiting_.size() < timing_.window) sendReady_.Set();
    else sendReady_.Reset();
}

void ModemPacketLink::Reset() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // up_ and counters_ stay as they are; woken Receive calls keep waiting while the link is
        // up.
        outgoing_.clear();
        burstCount_ = 0;
        awaiting_.clear();
        received_.clear();
        receiver_.Reset();
        UpdateSendReadyLocked();
    }
    arrived_.notify_all();
}

ModemPacketLink::Counters ModemPacketLink::GetCounters() const {
    std::lock_guard<std::mutex> hold(lock_);
    return counters_;
}

size_t ModemPacketLink::AwaitingAck() const {
    std::lock_guard<std::mutex> hold(lock_);
    return awaiting_.size();
}

}  // namespace plat
