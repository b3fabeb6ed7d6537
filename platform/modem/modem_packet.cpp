/*
 * Serialises the link's packet header at fixed little-endian offsets, and splits a message into
 * data packets, each carrying a check byte over its fragment. Control packets are bare headers
 * with the constant check. Reading and writing use the same offsets (magic 0-3, five 32-bit fields
 * at 4-23, reserved 24-31, kind, check and burst at 32-34), so a written header reads back
 * unchanged.
 */
#include "platform/modem/modem_packet.h"

#include <cstring>

#include "platform/base/little_endian.h"

namespace plat {
namespace {
constexpr uint8_t kMagic[4] = {'f', 'm', '1', '0'};
}

bool HasPacketMagic(const uint8_t* p) { return std::memcmp(p, kMagic, sizeof kMagic) == 0; }

// The caller supplies at least 35 readable bytes; each signed field is an unsigned 32-bit load
// cast back.
ModemPacketHeader ReadPacketHeader(const uint8_t* p) {
    ModemPacketHeader h;
    h.channel = static_cast<int32_t>(LoadLe32(p + 4));
    h.messageId = static_cast<int32_t>(LoadLe32(p + 8));
    h.fragmentCount = static_cast<int32_t>(LoadLe32(p + 12));
    h.fragmentIndex = static_cast<int32_t>(LoadLe32(p + 16));
    h.length = static_cast<int32_t>(LoadLe32(p + 20));
    h.kind = p[32];
    h.check = p[33];
    h.burst = p[34];
    return h;
}

void WritePacketHeader(uint8_t* p, const ModemPacketHeader& h) {
    std::memcpy(p, kMagic, sizeof kMagic);
    StoreLe32(p + 4, static_cast<uint32_t>(h.channel));
    StoreLe32(p + 8, static_cast<uint32_t>(h.messageId));
    StoreLe32(p + 12, static_cast<uint32_t>(h.fragmentCount));
    StoreLe32(p + 16, static_cast<uint32_t>(h.fragmentIndex));
    StoreLe32(p + 20, static_cast<uint32_t>(h.length));
    // The reserved bytes 24 to 31 are always written as zero.
    std::memset(p + 24, 0, 8);
    p[32] = h.kind;
    p[33] = h.check;
    p[34] = h.burst;
}

// The sum wraps in 32 bits and only its low byte is returned; id 1, length 36, index 0 and payload
// {5} give 1 + 36 + 5 = 42. Index 256 gives the same key as index 0.
uint8_t DataCheckByte(int32_t messageId, int32_t length, int32_t fragmentIndex, const uint8_t* payload, size_t size) {
    uint32_t sum = static_cast<uint32_t>(messageId) + static_cast<uint32_t>(length);
    const uint8_t key = static_cast<uint8_t>(fragmentIndex);
    for (size_t i = 0; i < size; ++i) sum += static_cast<uint8_t>(payload[i] ^ key);
    return static_cast<uint8_t>(sum);
}

// Rounds up: 541 bytes give one fragment, 542 give two.
size_t FragmentCountFor(size_t size) { return (size + kFragmentBytes - 1) / kFragmentBytes; }

std::vector<std::vector<uint8_t>> BuildDataPackets(const uint8_t* data, size_t size, int channel, int messageId,
                                                   uint8_t burst, uint8_t kind) {
    std::vector<std::vector<uint8_t>> packets;
    if (size == 0 || size > kMaxLinkMessageBytes) return packets;
    const size_t count = FragmentCountFor(size);
    packets.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = i * kFragmentBytes;
        // The last fragment holds the remainder; 1000 bytes give fragments of 541 and 459, in
        // packets of 576 and 494 bytes.
        const size_t payload = size - offset < kFragmentBytes ? size - offset : kFragmentBytes;
        std::vector<uint8_t> packet(kPacketHeaderBytes + payload, 0);
        std::memcpy(packet.data() + kPacketHeaderBytes, data + offset, payload);
        ModemPacketHeader h;
        h.channel = channel;
        h.messageId = messageId;
        h.fragmentCount = static_cast<int32_t>(count);
        h.fragmentIndex = static_cast<int32_t>(i);
        // The length counts header plus payload, and the check byte includes it.
        h.length = static_cast<int32_t>(packet.size());
        h.kind = kind;
        h.burst = burst;
        h.check = DataCheckByte(messageId, h.length, h.fragmentIndex, data + offset, payload);
        // The header goes into the packet's leading 35 bytes, which were zero-filled, after the
        // payload is already in place.
        WritePacketHeader(packet.data(), h);
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::vector<uint8_t> BuildControlPacket(uint8_t kind, int channel, int messageId, int index) {
    std::vector<uint8_t> packet(kPacketHeaderBytes, 0);
    ModemPacketHeader h;
    h.channel = channel;
    h.messageId = messageId;
    // A control packet names one fragment by `index`; its burst stays 0 and its check is the fixed
    // kControlCheck, since it carries no payload.
    h.fragmentCount = 1;
    h.fragmentIndex = index;
    h.length = static_cast<int32_t>(kPacketHeaderBytes);
    h.kind = kind;
    h.check = kControlCheck;
    WritePacketHeader(packet.data(), h);
    return packet;
}

}  // namespace plat
