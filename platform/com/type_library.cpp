/*
 * Parses a line-based description of a type library and writes or removes its registration
 * entries. ParseTypeLibrary reads top-level settings, plus blocks opened by dispinterface or
 * coclass and closed by end. Inside a block only that kind's member lines are allowed, and any
 * unexpected line rejects the whole text. RegisterTypeLibrary stores the library under a key built
 * from its libid and version. UnRegisterTypeLib deletes that key, then the libid key once no
 * version is left under it.
 */
#include "platform/com/type_library.h"

#include <cstdio>
#include <cstdlib>

#include "platform/com/guid.h"
#include "platform/profile/registration_store.h"

namespace plat::com {

namespace {

// Splits one line into words; a quoted text (no quote inside) is one word, kept without its
// quotes and marked. False when a quote is not closed.
struct Word {
    std::string text;
    bool quoted = false;
};

// Spaces, tabs and carriage returns separate words, and a quote also ends a bare word, so ab"cd"
// yields ab and then the quoted cd. An empty quoted word is kept.
bool SplitLine(std::string_view line, std::vector<Word>* words) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            words->push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '"')
                ++end;
            words->push_back({std::string(line.substr(i, end - i)), false});
            i = end;
        }
    }
    return true;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "0x10" gives 16 and "010" gives 8.
    // Trailing text or a value outside [low, high] fails.
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

bool IsName(const Word& w) {
    if (w.quoted || w.text.empty() || w.text.size() > 255) return false;
    for (char c : w.text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

std::optional<TypeLibrary> ParseTypeLibrary(std::string_view text) {
    if (text.size() > kMaxTypeLibraryText) return std::nullopt;
    TypeLibrary lib;
    bool haveLibid = false, haveVersion = false;
    TypeLibItem* open = nullptr;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // A last line without a newline is still read, and the loop ends when the view is empty.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        std::vector<Word> w;
        if (!SplitLine(line, &w)) return std::nullopt;
        // Blank lines are skipped, and so are lines whose first unquoted word starts with #.
        if (w.empty() || (!w[0].quoted && w[0].text.front() == '#')) continue;
        const std::string& key = w[0].text;
        if (w[0].quoted) return std::nullopt;
        // Inside an open block, end closes it. A dispinterface takes method NAME ID and property
        // NAME ID TYPE, with ID any signed 32-bit value. A coclass takes default NAME or source
        // NAME.
        if (open) {
            long long id = 0;
            if (key == "end" && w.size() == 1) {
                open = nullptr;
            } else if (!open->coclass && key == "method" && w.size() == 3 && IsName(w[1]) &&
                       ParseNumber(w[2].text, INT32_MIN, INT32_MAX, &id)) {
                // The third field is false for a method and true for a property, whose type name
                // goes last.
                open->members.push_back({w[1].text, static_cast<DISPID>(id), false, {}});
            } else if (!open->coclass && key == "property" && w.size() == 4 && IsName(w[1]) &&
                       ParseNumber(w[2].text, INT32_MIN, INT32_MAX, &id) && IsName(w[3])) {
                open->members.push_back({w[1].text, static_cast<DISPID>(id), true, w[3].text});
            } else if (open->coclass && (key == "default" || key == "source") && w.size() == 2 && IsName(w[1])) {
                open->interfaces.push_back(key + " " + w[1].text);
            } else {
                return std::nullopt;
            }
            continue;
        }
        // A block header is KEYWORD NAME GUID "help", and only a coclass may follow it with extra
        // names as flags. Blocks cannot nest, since this line is reached only with no block open.
        if ((key == "dispinterface" || key == "coclass") && w.size() >= 4 && IsName(w[1]) && w[3].quoted) {
            const std::optional<GUID> guid = GuidFromString(w[2].text);
            if (!guid) return std::nullopt;
            TypeLibItem item;
            item.coclass = key == "coclass";
            item.name = w[1].text;
            item.guid = *guid;
            item.helpString = w[3].text;
            for (size_t i = 4; i < w.size(); ++i) {
                if (!item.coclass || !IsName(w[i])) return std::nullopt;
                item.flags.push_back(w[i].text);
            }
            lib.items.push_back(std::move(item));
            // This pointer stays valid because items are appended only when no block is open, so
            // the vector never grows while it is held.
            open = &lib.items.back();
            continue;
        }
        // Every other top-level line is exactly KEY VALUE, and a repeated key overwrites the
        // earlier value.
        if (w.size() != 2) return std::nullopt;
        const Word& value = w[1];
        if (key == "library" && IsName(value)) {
            lib.name = value.text;
        } else if (key == "libid" && !value.quoted) {
            const std::optional<GUID> guid = GuidFromString(value.text);
            if (!guid) return std::nullopt;
            lib.libid = *guid;
            haveLibid = true;
        } else if (key == "version" && !value.quoted) {
            // "1.0" gives major 1 and minor 0, and each part must be 0 to 65535. A missing dot
            // fails, and so does "1.2.3", because "2.3" is not a number.
            const size_t dot = value.text.find('.');
            long long major = 0, minor = 0;
            if (dot == std::string::npos || !ParseNumber(value.text.substr(0, dot), 0, 65535, &major) ||
                !ParseNumber(value.text.substr(dot + 1), 0, 65535, &minor))
                return std::nullopt;
            lib.major = static_cast<uint16_t>(major);
            lib.minor = static_cast<uint16_t>(minor);
            haveVersion = true;
        } else if (key == "lcid" && !value.quoted) {
            long long lcid = 0;
            if (!ParseNumber(value.text, 0, 0xFFFF, &lcid)) return std::nullopt;
            lib.lcid = static_cast<LCID>(lcid);
        } else if (key == "helpstring" && value.quoted) {
            lib.helpString = value.text;
        } else if (key == "helpfile" && value.quoted) {
            lib.helpFile = value.text;
        } else {
            return std::nullopt;
        }
    }
    // A text is accepted only with a library name, libid and version set and every block closed.
    // The lcid and help texts keep their defaults when absent.
    if (open || lib.name.empty() || !haveLibid || !haveVersion) return std::nullopt;
    return lib;
}

namespace {

std::string VersionKey(const GUID& libid, uint16_t major, uint16_t minor) {
    char version[16];
    // Version parts are written in hex, so 10.0 becomes "a.0".
    std::snprintf(version, sizeof version, "%x.%x", major, minor);
    return "TypeLib\\" + GuidToString(libid) + "\\" + version;
}

}  // namespace

HRESULT RegisterTypeLibrary(RegistrationStore& store, const TypeLibrary& library,
                            const std::string& modulePath, const std::string& helpFolder) {
    const std::string key = VersionKey(library.libid, library.major, library.minor);
    // The writes stop at the first failure, leaving earlier values in place, and any failure gives
    // E_FAIL.
    const bool ok = store.SetValue(key, {}, library.helpString) &&
                    store.SetValue(key + "\\FLAGS", {}, "0") &&
                    store.SetValue(key + "\\HELPDIR", {}, helpFolder) &&
                    store.SetValue(key + "\\0\\" + kTypeLibPlatform, {}, modulePath);
    return ok ? S_OK : E_FAIL;
}

}  // namespace plat::com

// The LCID and the last int are unnamed and ignored.
extern "C" plat::com::HRESULT UnRegisterTypeLib(const plat::com::GUID* libid, uint16_t major,
                                                uint16_t minor, plat::com::LCID, int) {
    using namespace plat::com;
    if (!libid) return E_INVALIDARG;
    try {
        plat::RegistrationStore store;
        if (!store.DeleteTree(VersionKey(*libid, major, minor))) return E_FAIL;
        const std::string libraryKey = "TypeLib\\" + GuidToString(*libid);
        // The libid key is deleted only when no other version remains under it.
        if (store.SubKeys(libraryKey).empty() && !store.DeleteTree(libraryKey)) return E_FAIL;
        return S_OK;
    } catch (...) {
        // No exception crosses this C entry point (no home folder, no memory).
        return E_FAIL;
    }
}
