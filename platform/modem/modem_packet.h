#pragma once
// The packets of the modem link: the 35-byte header that starts every packet ("fm10",
// little-endian fields), data packets carrying one fragment of a message, and the 35-byte
// control packets that acknowledge a fragment or ask for it again. Byte buffers only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

inline constexpr size_t kPacketHeaderBytes = 35;
inline constexpr size_t kMaxPacketBytes = 576;
inline constexpr size_t kFragmentBytes = kMaxPacketBytes - kPacketHeaderBytes;  // 541
inline constexpr int kMaxLinkChannel = 255;
inline constexpr int kMaxMessageId = 10240;
// The largest message either side sends is a 230,432-byte video reply; a fragment count
// above what this bound needs is damage, and it caps what one reassembly may hold.
inline constexpr size_t kMaxLinkMessageBytes = 256 * 1024;
inline constexpr int kMaxFragments = static_cast<int>((kMaxLinkMessageBytes + kFragmentBytes - 1) / kFragmentBytes);
inline constexpr uint8_t kControlCheck = 0xAA;

enum PacketKind : uint8_t { kPacketData = 0, kPacketDataAck = 1, kPacketResend = 2, kPacketAck = 3 };

struct ModemPacketHeader {
    int32_t channel = 0;
    int32_t messageId = 0;
    int32_t fragmentCount = 0;
    int32_t fragmentIndex = 0;
    int32_t length = 0;  // header + payload
    uint8_t kind = 0;
    uint8_t check = 0;
    uint8_t burst = 0;
};

bool HasPacketMagic(const uint8_t* p);
// Reads the header fields of the 35 bytes at `p` (the magic is not checked).
ModemPacketHeader ReadPacketHeader(const uint8_t* p);
// Writes the magic and the fields; the 8 reserved bytes become 0.
void WritePacketHeader(uint8_t* p, const ModemPacketHeader& h);

// Low 8 bits of (id + length + sum of (byte XOR low 8 bits of the index)).
uint8_t DataCheckByte(int32_t messageId, int32_t length, int32_t fragmentIndex, const uint8_t* payload, size_t size);

// Fragments of a message of `size` bytes: 541 in each but the last.
size_t FragmentCountFor(size_t size);
// The data packets of one message; empty when `size` is 0 or over the bound.
std::vector<std::vector<uint8_t>> BuildDataPackets(const uint8_t* data, size_t size, int channel, int messageId,
                                                   uint8_t burst, uint8_t kind);
// An acknowledgement or resend request for fragment `index` of (`channel`, `messageId`).
std::vector<uint8_t> BuildControlPacket(uint8_t kind, int channel, int messageId, int index);

}  // namespace plat
