/*
 * Splits a byte stream into packets of the modem packet format and describes each as one readable
 * line. Bytes found outside packets are reported separately. Feed keeps at most one packet's worth
 * of bytes in held_ across calls. Where no magic starts, or where a header's kind and length fail
 * the sanity check, one byte at a time is dropped through Skip, which keeps a printable excerpt of
 * the run. FlushSkipped emits the pending run before each packet line and at the end of every
 * Feed. Reset discards all held state.
 */
#include "frame_trace.h"

#include <algorithm>
#include <cstdio>

#include "platform/modem/modem_packet.h"

namespace phone {
namespace {

constexpr size_t kMagicBytes = 4;
constexpr size_t kShownSkipped = 32;

const char* KindName(uint8_t kind) {
    switch (kind) {
        case plat::kPacketData: return "data";
        case plat::kPacketDataAck: return "data, acknowledgement wanted";
        case plat::kPacketResend: return "resend request";
        default: return "acknowledgement";
    }
}

std::string Describe(const plat::ModemPacketHeader& h, const uint8_t* packet) {
    // Control packets carry a fixed check byte. A data packet's check is computed from its id,
    // length, fragment index and payload. A bad check is shown but the packet is still described.
    const bool control = h.kind == plat::kPacketResend || h.kind == plat::kPacketAck;
    // The length includes the header. Feed has already ensured that a data packet's length exceeds
    // the header size.
    const size_t payload = static_cast<size_t>(h.length) - plat::kPacketHeaderBytes;
    const uint8_t expected = control ? plat::kControlCheck
                                     : plat::DataCheckByte(h.messageId, h.length, h.fragmentIndex,
                                                           packet + plat::kPacketHeaderBytes, payload);
    char line[200];
    if (control)
        std::snprintf(line, sizeof line, "fm10 channel %d message %d fragment %d: %s, check %s", h.channel,
                      h.messageId, h.fragmentIndex, KindName(h.kind), h.check == expected ? "ok" : "bad");
    else
        std::snprintf(line, sizeof line, "fm10 channel %d message %d fragment %d/%d, %zu bytes: %s, burst %d, check %s",
                      h.channel, h.messageId, h.fragmentIndex, h.fragmentCount, payload, KindName(h.kind), h.burst,
                      h.check == expected ? "ok" : "bad");
    return line;
}

}  // namespace

void FrameTrace::Reset() {
    held_.clear();
    skipped_ = 0;
    skippedText_.clear();
}

void FrameTrace::Skip(size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Only the first 32 bytes of a run are shown, counted from the run's start. Control bytes
        // and the backslash are escaped: 0x07 becomes "\x07", and CR becomes "\r".
        if (skipped_ + i < kShownSkipped) {
            const uint8_t b = held_[i];
            if (b >= 0x20 && b < 0x7f && b != '\\') {
                skippedText_ += static_cast<char>(b);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, b == '\r' ? "\\r" : b == '\n' ? "\\n" : "\\x%02x", b);
                skippedText_ += hex;
            }
        }
    }
    skipped_ += n;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

void FrameTrace::FlushSkipped(std::vector<std::string>& lines) {
    if (skipped_ == 0) return;
    lines.push_back(std::to_string(skipped_) + " bytes outside packets: \"" + skippedText_ +
                    (skipped_ > kShownSkipped ? "...\"" : "\""));
    skipped_ = 0;
    skippedText_.clear();
}

void FrameTrace::Feed(const uint8_t* data, size_t size, std::vector<std::string>& lines) {
    size_t at = 0;
    for (;;) {
        // Never hold more than one packet's worth: take more only as the parse needs it.
        while (at < size && held_.size() < plat::kMaxPacketBytes) held_.push_back(data[at++]);
        // Too few bytes to test the magic: the tail is handled after the loop.
        if (held_.size() < kMagicBytes) break;
        if (!plat::HasPacketMagic(held_.data())) {
            Skip(1);
            continue;
        }
        if (held_.size() < plat::kPacketHeaderBytes) {
            // The header is incomplete: more input is read, or the bytes wait for the next Feed.
            if (at < size) continue;
            break;
        }
        const plat::ModemPacketHeader h = plat::ReadPacketHeader(held_.data());
        const bool control = h.kind == plat::kPacketResend || h.kind == plat::kPacketAck;
        const int32_t minimum = static_cast<int32_t>(plat::kPacketHeaderBytes);
        // Control packets must be exactly one header long. Data packets must be longer than the
        // header and no longer than the maximum packet size.
        const bool sane = h.kind <= plat::kPacketAck &&
                          (control ? h.length == minimum
                                   : h.length > minimum && h.length <= static_cast<int32_t>(plat::kMaxPacketBytes));
        if (!sane) {
            Skip(1);  // a magic inside other bytes
            continue;
        }
        // An incomplete packet stays held until later input completes it.
        if (held_.size() < static_cast<size_t>(h.length)) {
            if (at < size) continue;
            break;
        }
        FlushSkipped(lines);
        lines.push_back(Describe(h, held_.data()));
        held_.erase(held_.begin(), held_.begin() + h.length);
    }
    // Bytes that cannot start a packet are reported now rather than with the next packet.
    if (held_.size() < kMagicBytes) {
        size_t keep = std::min(held_.size(), kMagicBytes - 1);
        while (keep > 0 && !std::equal(held_.end() - static_cast<std::ptrdiff_t>(keep), held_.end(), "fm10")) --keep;
        Skip(held_.size() - keep);
    }
    // Any run skipped during this call is reported now, not with the next packet.
    FlushSkipped(lines);
}

}  // namespace phone
