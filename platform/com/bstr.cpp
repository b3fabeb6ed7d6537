/*
 * Allocates length-prefixed strings in one malloc'd block each, with the 32-bit length just before
 * the text and a NUL after it. A process-wide atomic counts live strings for LiveBstrCount. The
 * task-memory helpers are plain malloc and free.
 */
#include "platform/com/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace plat::com {

namespace {

std::atomic<size_t> g_live{0};

// The length lies in the 4 bytes before the text; the block starts 8 bytes before it so the
// text stays aligned as an allocation is.
constexpr size_t kHead = 8;

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    // The limit keeps kHead + length + 1 within 32 bits. A length of 5 takes 14 bytes: the length
    // in bytes 4 to 7, the text in 8 to 12 and the NUL in 13.
    if (length > std::numeric_limits<uint32_t>::max() - kHead - 1) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kHead + length + 1));
    if (!block) return nullptr;
    std::memcpy(block + kHead - 4, &length, 4);
    char* out = block + kHead;
    if (text) std::memcpy(out, text, length);
    else std::memset(out, 0, length);
    out[length] = '\0';
    ++g_live;
    return out;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    if (n > std::numeric_limits<uint32_t>::max()) return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

BSTR SysAllocString(std::string_view text) {
    if (text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
    return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

void SysFreeString(BSTR text) {
    if (!text) return;
    // Frees from the block start, kHead bytes before the text, so only pointers from
    // SysAllocString* may come here.
    std::free(text - kHead);
    --g_live;
}

uint32_t SysStringLen(BSTR text) {
    if (!text) return 0;
    uint32_t length = 0;
    std::memcpy(&length, text - 4, 4);
    return length;
}

std::string BstrToString(BSTR text) { return text ? std::string(text, SysStringLen(text)) : std::string(); }

// A zero size still asks for one byte, so an empty request gets a real block.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

OLECHAR* CoTaskStrDup(std::string_view text) {
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

size_t LiveBstrCount() { return g_live.load(); }

}  // namespace plat::com
