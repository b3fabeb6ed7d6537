#include "platform/modem/packet_receiver.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Where a packet could begin in the `avail` bytes at `p`: the first magic, or the start of
// one cut off by the end of the bytes; `avail` when there is none.
size_t PossiblePacketStart(const uint8_t* p, size_t avail) {
    static constexpr char kMagic[] = "fm10";
    for (size_t i = 0; i < avail; ++i) {
        const void* f = std::memchr(p + i, kMagic[0], avail - i);
        if (!f) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(f) - p);
        if (std::memcmp(p + i, kMagic, std::min<size_t>(4, avail - i)) == 0) return i;
    }
    return avail;
}

// Channel, id and index of a packet that could be one of ours.
bool RefInRange(const ModemPacketHeader& h) {
    return InRange(h.channel, 0, kMaxLinkChannel) && InRange(h.messageId, 1, kMaxMessageId) &&
           InRange(h.fragmentIndex, 0, kMaxFragments - 1);
}

}  // namespace

void ModemPacketReceiver::Feed(const uint8_t* data, size_t size, Tick now, ReceiverOutput& out) {
    // Keep the buffer's front compact; bytes beyond the bound push out the oldest, which
    // can only be the start of a packet that never completed.
    if (start_ > 0 && start_ >= stream_.size() / 2) {
        stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    while (size > 0) {
        const size_t room = limits_.streamBytes - BufferedBytes();
        const size_t take = std::min(size, room);
        stream_.insert(stream_.end(), data, data + take);
        data += take;
        size -= take;
        Parse(now, out);
        if (size > 0 && BufferedBytes() >= limits_.streamBytes) Drop(1);
    }
}

void ModemPacketReceiver::Drop(size_t n) {
    start_ += std::min(n, BufferedBytes());
    if (start_ == stream_.size()) {
        stream_.clear();
        start_ = 0;
    }
}

void ModemPacketReceiver::Parse(Tick now, ReceiverOutput& out) {
    while (BufferedBytes() > 0) {
        const uint8_t* p = stream_.data() + start_;
        const size_t avail = BufferedBytes();
        // Bytes before where a packet could begin belong to no packet, whatever follows
        // them: they go at once, and the owner sees them.
        const size_t skip = PossiblePacketStart(p, avail);
        if (skip > 0) {
            out.outside.insert(out.outside.end(), p, p + skip);
            skipped_ += skip;
            lastWhole_ = false;
            Drop(skip);
            continue;
        }
        if (avail < kPacketHeaderBytes) return;
        const ModemPacketHeader h = ReadPacketHeader(p);
        // A length that cannot be a packet would stall the stream or swallow what follows:
        // it is damage, and the search goes on one byte later.
        if (!InRange(h.length, static_cast<int>(kPacketHeaderBytes), static_cast<int>(kMaxPacketBytes)) ||
            h.kind > kPacketAck) {
            ++refused_;
            lastWhole_ = false;
            Drop(1);
            continue;
        }
        if (h.kind == kPacketResend || h.kind == kPacketAck) {
            lastWhole_ = h.check == kControlCheck && RefInRange(h);
            if (lastWhole_) {
                const PacketRef ref{h.channel, h.messageId, h.fragmentIndex};
                (h.kind == kPacketAck ? out.acknowledged : out.resendRequested).push_back(ref);
            } else {
                ++refused_;
            }
            Drop(kPacketHeaderBytes);
            continue;
        }
        const size_t length = static_cast<size_t>(h.length);
        if (avail < length) return;  // at most 576 bytes: wait for the rest
        const bool accepted = Accept(h, p + kPacketHeaderBytes, length - kPacketHeaderBytes, now, out);
        lastWhole_ = accepted;
        if (!accepted) {
            ++refused_;
            // The far end's copy of a refused packet is asked for again whatever was wrong
            // with it: the damage may be ours, and a resend request names only what it got.
            if (h.kind == kPacketDataAck)
                out.replies.push_back(BuildControlPacket(kPacketResend, h.channel, h.messageId, h.fragmentIndex));
        }
        Drop(length);
    }
}

bool ModemPacketReceiver::Accept(const ModemPacketHeader& h, const uint8_t* payload, size_t size, Tick now,
                                 ReceiverOutput& out) {
    if (!InRange(h.channel, 0, kMaxLinkChannel) || !InRange(h.messageId, 1, kMaxMessageId) ||
        !InRange(h.fragmentCount, 1, kMaxFragments) || !InRange(h.fragmentIndex, 0, h.fragmentCount - 1))
        return false;
    // Every fragment but the last is full, so each lands at index x 541 inside the message.
    const bool last = h.fragmentIndex == h.fragmentCount - 1;
    if (size == 0 || size > kFragmentBytes || (!last && size != kFragmentBytes)) return false;
    if (h.check != DataCheckByte(h.messageId, h.length, h.fragmentIndex, payload, size)) return false;

    const bool wantsAck = h.kind == kPacketDataAck;
    const auto ack = [&] {
        if (wantsAck) out.replies.push_back(BuildControlPacket(kPacketAck, h.channel, h.messageId, h.fragmentIndex));
    };
    const Key key{h.channel, h.messageId};
    if (completed_.count(key)) {
        // Delivered already; our acknowledgement was lost on the way.
        ack();
        return true;
    }
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        MakeRoom(size, nullptr);
        Reassembly r;
        r.count = h.fragmentCount;
        r.fragments.resize(static_cast<size_t>(r.count));
        r.held.assign(static_cast<size_t>(r.count), false);
        it = pending_.emplace(key, std::move(r)).first;
    } else if (it->second.count != h.fragmentCount) {
        return false;
    }
    Reassembly& r = it->second;
    r.touched = now;
    const size_t index = static_cast<size_t>(h.fragmentIndex);
    if (r.held[index]) {
        ack();
        return true;
    }
    MakeRoom(size, &key);
    r.fragments[index].assign(payload, payload + size);
    r.held[index] = true;
    r.bytes += size;
    pendingBytes_ += size;
    ++r.have;
    ack();
    if (r.have < r.count) return true;

    LinkMessage message;
    message.channel = h.channel;
    message.bytes.reserve(r.bytes);
    for (const auto& fragment : r.fragments) message.bytes.insert(message.bytes.end(), fragment.begin(), fragment.end());
    pendingBytes_ -= r.bytes;
    pending_.erase(it);
    Remember(key, now);
    // Delivered as it completes: a message never waits for an earlier one of its channel
    // that lost a fragment (each request of the remote link stands on its own).
    out.messages.push_back(std::move(message));
    return true;
}

void ModemPacketReceiver::MakeRoom(size_t bytes, const Key* keep) {
    // Gives up the least recently touched other messages (the sender gave up on them, or
    // they are debris) until a new message or fragment fits the bounds. One whole message
    // always fits, so the one being added is never given up.
    const size_t entries = keep ? 0 : 1;
    while (pending_.size() + entries > limits_.maxMessages || pendingBytes_ + bytes > limits_.maxReassemblyBytes) {
        auto oldest = pending_.end();
        for (auto i = pending_.begin(); i != pending_.end(); ++i) {
            if (keep && i->first == *keep) continue;
            if (oldest == pending_.end() || TickDiff(i->second.touched, oldest->second.touched) < 0) oldest = i;
        }
        if (oldest == pending_.end()) return;
        pendingBytes_ -= oldest->second.bytes;
        pending_.erase(oldest);
        ++evicted_;
    }
}

void ModemPacketReceiver::Remember(const Key& key, Tick now) {
    completed_.insert(key);
    completedOrder_.emplace_back(key, now);
    while (completedOrder_.size() > limits_.rememberedIds) {
        completed_.erase(completedOrder_.front().first);
        completedOrder_.pop_front();
    }
}

void ModemPacketReceiver::Expire(Tick now) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (TicksSince(now, it->second.touched) >= limits_.expireMs) {
            pendingBytes_ -= it->second.bytes;
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    while (!completedOrder_.empty() && TicksSince(now, completedOrder_.front().second) >= limits_.expireMs) {
        completed_.erase(completedOrder_.front().first);
        completedOrder_.pop_front();
    }
}

void ModemPacketReceiver::Reset() {
    lastWhole_ = false;
    stream_.clear();
    start_ = 0;
    pending_.clear();
    pendingBytes_ = 0;
    completed_.clear();
    completedOrder_.clear();
}

}  // namespace plat
