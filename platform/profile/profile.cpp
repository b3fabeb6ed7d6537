#include "platform/profile/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "platform/base/files.h"
#include "platform/profile/user_files.h"

namespace plat {

namespace {

constexpr std::string_view kIntTag = "int:";
constexpr std::string_view kStrTag = "str:";
constexpr std::string_view kBinTag = "bin:";
constexpr char kHex[] = "0123456789abcdef";

// A value as it stands in the file after '=': tag and still-escaped data.
struct Entry {
    std::string name;
    std::string text;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

// sections[0] is always the program key itself (empty name).
struct Contents {
    std::vector<Section> sections{Section{}};
};

std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == s.size());
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '=' || c == '[' || c == ']' || edgeSpace) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (i + 3 >= s.size() || s[i + 1] != 'x') return std::nullopt;
        const int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
        i += 3;
    }
    return out;
}

Section* FindSection(Contents& c, std::string_view name) {
    for (Section& s : c.sections)
        if (EqualNoCase(s.name, name)) return &s;
    return nullptr;
}

Entry* FindEntry(Section& s, std::string_view name) {
    for (Entry& e : s.entries)
        if (EqualNoCase(e.name, name)) return &e;
    return nullptr;
}

void Put(Section& s, std::string_view name, std::string text) {
    if (Entry* e = FindEntry(s, name))
        e->text = std::move(text);
    else
        s.entries.push_back(Entry{std::string(name), std::move(text)});
}

// Lines that cannot be read are skipped; values under a damaged section header are
// dropped with it rather than landing in the section above.
Contents Parse(std::string_view data) {
    Contents c;
    Section* current = &c.sections[0];
    while (!data.empty()) {
        const size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            std::optional<std::string> name;
            if (line.size() >= 2 && line.back() == ']') name = Unescape(line.substr(1, line.size() - 2));
            current = nullptr;
            if (!name) continue;
            current = FindSection(c, *name);
            if (!current) current = &c.sections.emplace_back(Section{std::move(*name), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::optional<std::string> name = Unescape(line.substr(0, eq));
        if (name) Put(*current, *name, std::string(line.substr(eq + 1)));
    }
    return c;
}

std::string Serialize(const Contents& c) {
    std::string out;
    for (const Section& s : c.sections) {
        // Appended piece by piece: `"[" + std::string` trips GCC 12's -Wrestrict at -O3.
        if (&s != &c.sections[0]) {
            out += '[';
            out += Escape(s.name);
            out += "]\n";
        }
        for (const Entry& e : s.entries) {
            out += Escape(e.name);
            out += '=';
            out += e.text;
            out += '\n';
        }
    }
    return out;
}

std::optional<std::string> ValueText(const std::string& path, std::string_view section,
                                     std::string_view name, std::string_view tag) {
    const std::optional<std::string> data = ReadFileIfExists(path);
    if (!data) return std::nullopt;
    Contents c = Parse(*data);
    Section* s = FindSection(c, section);
    Entry* e = s ? FindEntry(*s, name) : nullptr;
    if (!e || e->text.compare(0, tag.size(), tag) != 0) return std::nullopt;
    return e->text.substr(tag.size());
}

// Threads of this process wait on the mutex, other processes on the lock file, so that a
// read-change-write of one never loses another's change.
std::mutex& ProcessLock() {
    static std::mutex lock;
    return lock;
}

class FolderLock {
public:
    explicit FolderLock(const std::string& file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// `change` returns false when it left the contents as they were.
template <class Change>
bool Modify(const std::string& folder, const std::string& path, Change change) {
    std::lock_guard<std::mutex> guard(ProcessLock());
    if (!MakePrivateFolders(folder)) return false;
    FolderLock lock(folder + "/profile.lock");
    if (!lock.ok()) return false;
    const std::optional<std::string> data = ReadFileIfExists(path);
    if (!data) return false;  // never replace a profile we could not read
    Contents c = Parse(*data);
    if (!change(c)) return true;
    return WriteFileAtomically(path, Serialize(c));
}

bool WriteText(const std::string& folder, const std::string& path, std::string_view section,
               std::string_view name, std::string text) {
    return Modify(folder, path, [&](Contents& c) {
        Section* s = FindSection(c, section);
        if (!s) s = &c.sections.emplace_back(Section{std::string(section), {}});
        Put(*s, name, std::move(text));
        return true;
    });
}

}  // namespace

std::string Profile::ConfigRoot() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config";
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_dir &&
        pw.pw_dir[0] == '/')
        return std::string(pw.pw_dir) + "/.config";
    return {};
}

Profile::Profile(std::string_view key) {
    if (key.empty() || key == "." || key == ".." || key.find('/') != std::string_view::npos ||
        key.find('\0') != std::string_view::npos)
        throw std::invalid_argument("profile key must be one folder name");
    const std::string root = ConfigRoot();
    if (root.empty()) throw std::runtime_error("no home folder for the profile");
    folder_ = root + "/" + std::string(key);
    path_ = folder_ + "/profile.ini";
}

int Profile::GetInt(std::string_view section, std::string_view name, int defaultValue) const {
    const std::optional<std::string> text = ValueText(path_, section, name, kIntTag);
    if (!text || text->empty()) return defaultValue;
    // 32 bits, written signed; an unsigned 32-bit number reads as the same bits.
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text->c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return defaultValue;
    return static_cast<int>(static_cast<uint32_t>(v));
}

std::string Profile::GetString(std::string_view section, std::string_view name,
                               std::string_view defaultValue) const {
    const std::optional<std::string> text = ValueText(path_, section, name, kStrTag);
    std::optional<std::string> value = text ? Unescape(*text) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

std::optional<std::vector<uint8_t>> Profile::GetBinary(std::string_view section,
                                                       std::string_view name) const {
    const std::optional<std::string> text = ValueText(path_, section, name, kBinTag);
    if (!text || text->size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes(text->size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit((*text)[2 * i]), lo = HexDigit((*text)[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

bool Profile::WriteInt(std::string_view section, std::string_view name, int value) {
    return WriteText(folder_, path_, section, name, std::string(kIntTag) + std::to_string(value));
}

bool Profile::WriteString(std::string_view section, std::string_view name,
                          std::string_view value) {
    return WriteText(folder_, path_, section, name, std::string(kStrTag) + Escape(value));
}

bool Profile::WriteBinary(std::string_view section, std::string_view name, const void* data,
                          size_t size) {
    std::string text(kBinTag);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        text += kHex[p[i] >> 4];
        text += kHex[p[i] & 15];
    }
    return WriteText(folder_, path_, section, name, std::move(text));
}

bool Profile::DeleteValue(std::string_view section, std::string_view name) {
    return Modify(folder_, path_, [&](Contents& c) {
        Section* s = FindSection(c, section);
        if (!s) return false;
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
            if (EqualNoCase(it->name, name)) {
                s->entries.erase(it);
                return true;
            }
        }
        return false;
    });
}

bool Profile::DeleteSection(std::string_view section) {
    return Modify(folder_, path_, [&](Contents& c) {
        if (section.empty()) {  // the key itself: its own values go, its sections stay
            const bool had = !c.sections[0].entries.empty();
            c.sections[0].entries.clear();
            return had;
        }
        for (auto it = c.sections.begin() + 1; it != c.sections.end(); ++it) {
            if (EqualNoCase(it->name, section)) {
                c.sections.erase(it);
                return true;
            }
        }
        return false;
    });
}

}  // namespace plat
