/*
 * Checks a viewer page against one narrow shape and pulls out the control's class id, its ID and
 * the server address that the page's script assigns. ParseViewerPage finds the single <object tag,
 * reads its attributes with ReadAttributes and FindAttribute, and parses the clsid: value as a
 * GUID. It then finds the single script, where ReadAssignment accepts only one statement setting
 * that ID's RemoteIPAddr to a quoted string. IsHostNameOrAddress, also used by the fetcher, vets
 * that string. Any departure from the shape becomes a refusal with a reason.
 */
#include "webcontrol/host/viewer_page.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/base/files.h"
#include "platform/com/guid.h"

namespace okarin {

namespace {

using plat::EqualNoCase;

// Every place where `word` starts, without regard to case.
std::vector<size_t> FindAllNoCase(std::string_view text, std::string_view word) {
    // Every offset is tried, so overlapping matches all count; the cost grows with text size times
    // word size, which the page limit bounds.
    std::vector<size_t> at;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (EqualNoCase(text.substr(i, word.size()), word)) at.push_back(i);
    return at;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

bool IsIdentifier(std::string_view s) {
    // At most 64 characters, starting with a letter or underscore, with digits allowed only after
    // the first.
    return !s.empty() && s.size() <= 64 && IsIdentStart(s[0]) && std::all_of(s.begin(), s.end(), IsIdentChar);
}

struct Attribute {
    std::string name;
    std::string value;
};

// The attributes of a tag whose text (after the tag name, up to '>') is `text`. Values may
// be quoted with " or ' or stand bare; a quoted value may touch the next attribute.
std::optional<std::vector<Attribute>> ReadAttributes(std::string_view text) {
    std::vector<Attribute> out;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) return out;
        const size_t nameStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '"' && text[i] != '\'') ++i;
        // A quote or '=' where a name should start makes the whole tag unreadable.
        if (i == nameStart) return std::nullopt;
        Attribute a{std::string(text.substr(nameStart, i - nameStart)), {}};
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && IsSpace(text[i])) ++i;
            if (i >= text.size()) return std::nullopt;
            // The closing quote must be the same kind as the opening one, so the other kind may
            // appear inside the value.
            if (text[i] == '"' || text[i] == '\'') {
                const size_t end = text.find(text[i], i + 1);
                if (end == std::string_view::npos) return std::nullopt;
                a.value = std::string(text.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < text.size() && !IsSpace(text[i])) ++i;
                a.value = std::string(text.substr(start, i - start));
            }
        }
        out.push_back(std::move(a));
    }
}

// Names are compared without case, so the duplicate rule also catches ID and id together, and a
// duplicate makes the caller refuse the tag.
const Attribute* FindAttribute(const std::vector<Attribute>& attributes, std::string_view name) {
    const Attribute* found = nullptr;
    for (const Attribute& a : attributes) {
        if (!EqualNoCase(a.name, name)) continue;
        if (found) return nullptr;  // named twice: which one counts is anybody's guess
        found = &a;
    }
    return found;
}

ViewerPageResult Refuse(std::string problem) {
    ViewerPageResult r;
    r.problem = std::move(problem);
    return r;
}

// `<id>.RemoteIPAddr = "<text>"` with blanks around the parts and nothing else.
std::optional<std::string> ReadAssignment(std::string_view script, std::string_view objectId) {
    size_t i = 0;
    auto skip = [&] { while (i < script.size() && IsSpace(script[i])) ++i; };
    auto ident = [&] {
        const size_t start = i;
        while (i < script.size() && IsIdentChar(script[i])) ++i;
        return script.substr(start, i - start);
    };
    skip();
    if (!EqualNoCase(ident(), objectId)) return std::nullopt;
    if (i >= script.size() || script[i] != '.') return std::nullopt;
    ++i;
    if (!EqualNoCase(ident(), "RemoteIPAddr")) return std::nullopt;
    skip();
    if (i >= script.size() || script[i] != '=') return std::nullopt;
    ++i;
    skip();
    if (i >= script.size() || script[i] != '"') return std::nullopt;
    const size_t end = script.find('"', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    // The quoted text is taken as it stands, with no escapes: the first '"' after the opening one
    // ends it.
    std::string text(script.substr(i + 1, end - i - 1));
    i = end + 1;
    skip();
    if (i != script.size()) return std::nullopt;
    return text;
}

bool IsIpv4(std::string_view s) {
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        int value = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) value = value * 10 + (s[i++] - '0');
        if (i == start || value > 255) return false;
        ++parts;
        if (i == s.size()) return parts == 4;
        // Text left after the fourth part, as in 1.2.3.4.5, is refused.
        if (s[i] != '.' || parts == 4) return false;
        ++i;
    }
}

}  // namespace

bool IsHostNameOrAddress(std::string_view text) {
    if (text.empty() || text.size() > 253) return false;
    // Text that fails as IPv4, such as 1.2.3, is still tried as a host name, where all-digit
    // labels are allowed.
    if (IsIpv4(text)) return true;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view label = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty label refuses a leading, trailing or doubled dot.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

ViewerPageResult ParseViewerPage(std::string_view page) {
    if (page.size() > kMaxViewerPageBytes) return Refuse("the page is too large");

    // Counts each '<object' anywhere in the page, inside scripts or comments too, so any second
    // occurrence refuses it.
    const std::vector<size_t> objects = FindAllNoCase(page, "<object");
    if (objects.size() != 1) return Refuse("the page does not hold exactly one control");
    const size_t tagEnd = page.find('>', objects[0]);
    if (tagEnd == std::string_view::npos) return Refuse("the control's tag is not closed");
    const std::optional<std::vector<Attribute>> attributes =
        ReadAttributes(page.substr(objects[0] + 7, tagEnd - objects[0] - 7));
    if (!attributes) return Refuse("the control's tag cannot be read");
    const Attribute* classid = FindAttribute(*attributes, "classid");
    const Attribute* id = FindAttribute(*attributes, "ID");
    if (!classid || !id) return Refuse("the control's tag lacks its class id or its ID");
    constexpr std::string_view kScheme = "clsid:";
    // The scheme is matched without case; the rest goes to the GUID parser unchanged.
    if (classid->value.size() < kScheme.size() || !EqualNoCase(std::string_view(classid->value).substr(0, kScheme.size()), kScheme))
        return Refuse("the control's class id cannot be read");
    const std::optional<plat::com::GUID> guid = plat::com::GuidFromString(std::string_view(classid->value).substr(kScheme.size()));
    if (!guid) return Refuse("the control's class id cannot be read");
    if (!IsIdentifier(id->value)) return Refuse("the control's ID is not a name");

    const std::vector<size_t> scripts = FindAllNoCase(page, "<script");
    const std::vector<size_t> ends = FindAllNoCase(page, "</script");
    // '</script' does not contain '<script', so the two lists never count the same place; the end
    // must also come after the start.
    if (scripts.size() != 1 || ends.size() != 1 || ends[0] < scripts[0])
        return Refuse("the page does not hold exactly one script");
    const size_t open = page.find('>', scripts[0]);
    // open past ends[0] means the opening tag has no '>' before the closing tag.
    if (open == std::string_view::npos || open > ends[0]) return Refuse("the script's tag is not closed");
    // The script text lies between the opening tag's '>' and '</script', and must name the control
    // by the tag's own ID.
    const std::optional<std::string> address = ReadAssignment(page.substr(open + 1, ends[0] - open - 1), id->value);
    if (!address) return Refuse("the script is not the one assignment of the server's address");
    if (!IsHostNameOrAddress(*address)) return Refuse("the server's address on the page is not a host name or an IP address");

    ViewerPageResult r;
    r.ok = true;
    r.page.classId = *guid;
    r.page.objectId = id->value;
    r.page.address = *address;
    return r;
}

}  // namespace okarin
