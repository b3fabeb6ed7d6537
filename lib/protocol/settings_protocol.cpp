/*
 * Lays out the TCP 913 settings messages. ParseHead reads the 260-byte head at fixed offsets.
 * SettingsGatherer collects one request in a 102,400-byte buffer and settles its total size once
 * the head is whole. WriteReply, WriteNoSettingsReply and BuildRequest write the same layout, and
 * Reset must run before a gatherer takes its next request.
 */
#include "lib/protocol/settings_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/text.h"

namespace settings_protocol {
namespace {

std::string FixedText(const uint8_t* field, size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    // At most width - 1 bytes are read, so a field without a NUL gives 31 bytes and its last byte
    // never joins the text.
    return std::string(text, strnlen(text, width - 1));
}

}  // namespace

SettingsHead ParseHead(const uint8_t* bytes) {
    SettingsHead h;
    h.kind = static_cast<int32_t>(plat::LoadLe32(bytes + kKindOffset));
    h.name = FixedText(bytes + kNameOffset, kTextField);
    h.password = FixedText(bytes + kPasswordOffset, kTextField);
    h.slot = static_cast<int32_t>(plat::LoadLe32(bytes + kSlotOffset));
    h.length = static_cast<int32_t>(plat::LoadLe32(bytes + kLengthOffset));
    return h;
}

size_t SettingsGatherer::Wanted() const {
    if (bad_) return 0;
    // Before the head is whole, only the rest of the head is wanted, so N is checked before any
    // blob byte is read.
    if (!headDone_) return kHeadBytes - have_;
    return total_ - have_;
}

SettingsGatherer::State SettingsGatherer::Add(const uint8_t* data, size_t size) {
    if (bad_) return State::Bad;
    // Bytes past Wanted() are dropped, and Add does not say how many it took, so the owner must
    // keep each read within Wanted().
    size = std::min(size, Wanted());
    std::memcpy(bytes_.data() + have_, data, size);
    have_ += size;
    if (!headDone_) {
        if (have_ < kHeadBytes) return State::NeedMore;
        headDone_ = true;
        head_ = ParseHead(bytes_.data());
        if (head_.IsSet()) {
            // Checked in 64 bits: a length near 2^31 must not wrap the total.
            const int64_t n = head_.length;
            if (n < 0 || n > static_cast<int64_t>(kMaxBlobBytes)) {
                bad_ = true;
                reason_ = "blob size " + std::to_string(n) + " outside 0.." + std::to_string(kMaxBlobBytes);
                return State::Bad;
            }
            // For example, N 1,000 gives a total of 1,263 bytes. The largest N gives 263 + 102,137
            // = 102,400, the buffer's whole size.
            total_ = kGetRequestBytes + static_cast<size_t>(n);
        } else {
            // A get's N is ignored, even a negative or huge one.
            total_ = kGetRequestBytes;
        }
    }
    return have_ == total_ ? State::Complete : State::NeedMore;
}

void SettingsGatherer::Reset() {
    have_ = total_ = 0;
    headDone_ = bad_ = false;
    head_ = SettingsHead();
    reason_.clear();
}

size_t WriteReply(uint8_t* buffer, size_t capacity, int32_t status, int32_t slot, size_t n) {
    // n is checked alone first, then head and trailer against what capacity leaves after it, so
    // neither expression overflows.
    if (n > capacity || kGetRequestBytes > capacity - n) return 0;
    // Zeroing the whole head leaves the name and password fields of a reply empty.
    std::memset(buffer, 0, kHeadBytes);
    plat::StoreLe32(buffer + kKindOffset, static_cast<uint32_t>(status));
    plat::StoreLe32(buffer + kSlotOffset, static_cast<uint32_t>(slot));
    plat::StoreLe32(buffer + kLengthOffset, static_cast<uint32_t>(n));
    std::memset(buffer + kHeadBytes + n, 0, kTrailBytes);
    return kGetRequestBytes + n;
}

size_t WriteNoSettingsReply(uint8_t* buffer, size_t capacity, int32_t slot) {
    return WriteReply(buffer, capacity, 0, slot, 0);
}

std::vector<uint8_t> BuildRequest(int32_t kind, const std::string& name, const std::string& password, int32_t slot,
                                  const std::vector<uint8_t>& blob, const int32_t* length) {
    std::vector<uint8_t> out(kGetRequestBytes + blob.size(), 0);
    plat::StoreLe32(out.data() + kKindOffset, static_cast<uint32_t>(kind));
    // The limit passed is 31, one byte short of the field, so the zero fill leaves room for the
    // NUL that ParseHead expects.
    std::memcpy(out.data() + kNameOffset, name.data(), plat::Utf8PrefixLength(name, kTextField - 1));
    std::memcpy(out.data() + kPasswordOffset, password.data(), plat::Utf8PrefixLength(password, kTextField - 1));
    plat::StoreLe32(out.data() + kSlotOffset, static_cast<uint32_t>(slot));
    // The override lets a request claim an N that differs from the blob, for example a negative
    // one.
    const int32_t n = length ? *length : static_cast<int32_t>(blob.size());
    plat::StoreLe32(out.data() + kLengthOffset, static_cast<uint32_t>(n));
    if (!blob.empty()) std::memcpy(out.data() + kHeadBytes, blob.data(), blob.size());
    return out;
}

}  // namespace settings_protocol
