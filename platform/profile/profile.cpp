#include "platform/profile/profile.h"

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/user_folders.h"
#include "platform/profile/store_log.h"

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

std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Names are looked up through an index by their case-folded form, so reading a profile of
// n values takes time in proportion to n, not n squared.
struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;

    void Reindex() {
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i) index.emplace(FoldCase(entries[i].name), i);
    }
};

// sections[0] is always the program key itself (empty name).
struct Contents {
    std::vector<Section> sections{Section{}};
    std::unordered_map<std::string, size_t> index{{std::string(), 0}};

    void Reindex() {
        index.clear();
        for (size_t i = 0; i < sections.size(); ++i) index.emplace(FoldCase(sections[i].name), i);
    }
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

template <class C>
auto* FindSection(C& c, std::string_view name) {
    const auto it = c.index.find(FoldCase(name));
    return it == c.index.end() ? nullptr : &c.sections[it->second];
}

template <class S>
auto* FindEntry(S& s, std::string_view name) {
    const auto it = s.index.find(FoldCase(name));
    return it == s.index.end() ? nullptr : &s.entries[it->second];
}

Section& AddSection(Contents& c, std::string name) {
    c.index.emplace(FoldCase(name), c.sections.size());
    return c.sections.emplace_back(Section{std::move(name), {}, {}});
}

void Put(Section& s, std::string_view name, std::string text) {
    if (Entry* e = FindEntry(s, name)) {
        e->text = std::move(text);
        return;
    }
    s.index.emplace(FoldCase(name), s.entries.size());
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
            if (!current) current = &AddSection(c, std::move(*name));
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
            // A line's last carriage return is its Windows line end: a value whose own text
            // ends in one (written by hand) gets another, so that it reads back whole.
            if (!e.text.empty() && e.text.back() == '\r') out += '\r';
            out += '\n';
        }
    }
    return out;
}

// What identifies one state of the file: every write replaces it by a rename (a new inode)
// and a change in place moves its times.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct FileRead {
    enum { kOk, kMissing, kError, kTooLarge } state = kError;
    int error = 0;  // errno of kError
    FileStamp stamp;
    std::string data;
};

// At most kMaxProfileBytes: a profile linked to a device or grown without bound is refused
// rather than read into memory.
FileRead ReadProfileFile(const std::string& path) {
    FileRead r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.state = r.error == ENOENT ? FileRead::kMissing : FileRead::kError;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    r.stamp = FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(Profile::kMaxBytes)) {
        ::close(fd);
        r.state = FileRead::kTooLarge;
        return r;
    }
    // Room for the size the file has now and a byte more, so that growth since the stat is
    // seen; grown in steps up to the limit if the file keeps growing. (A buffer of the full
    // limit would be cleared on every read, and the profile is read after every write.)
    const size_t limit = Profile::kMaxBytes + 1;
    r.data.resize(std::min(limit, static_cast<size_t>(st.st_size) + 4096));
    size_t got = 0;
    while (got < limit) {
        if (got == r.data.size()) r.data.resize(std::min(limit, r.data.size() * 2));
        const ssize_t n = ::read(fd, r.data.data() + got, r.data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = errno;
            ::close(fd);
            r.data.clear();
            return r;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    r.data.resize(got);
    r.state = got > Profile::kMaxBytes ? FileRead::kTooLarge : FileRead::kOk;
    return r;
}

// Parsed profiles of this process by path, each kept with the stamp of the file it was
// read from: a read parses the file again only when the file changed.
struct Parsed {
    FileStamp stamp;
    std::shared_ptr<const Contents> contents;  // null: the file is refused
};

std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, Parsed>& Cache() {
    static std::unordered_map<std::string, Parsed> cache;
    return cache;
}

std::string TooLargeText() {
    return "it is larger than " + std::to_string(Profile::kMaxBytes / (1024 * 1024)) + " MB or not a regular file";
}

void ReportTooLarge(const std::string& path) {
    StoreLog("Profile " + path + " is not read: " + TooLargeText() +
             ". It is left as it is; defaults are used and nothing is saved to it.");
}

// The contents now, or null when there is no usable profile (missing gives an empty one);
// then `problem`, when given, says why.
std::shared_ptr<const Contents> CurrentContents(const std::string& path, std::string* problem = nullptr) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno == ENOENT) return std::make_shared<const Contents>();
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        auto it = Cache().find(path);
        if (exists && it != Cache().end() &&
            it->second.stamp == FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}) {
            if (!it->second.contents && problem) *problem = TooLargeText();
            return it->second.contents;
        }
    }
    FileRead r = ReadProfileFile(path);
    if (r.state == FileRead::kMissing) return std::make_shared<const Contents>();
    if (r.state == FileRead::kError) {
        if (problem) *problem = std::string("it cannot be read (") + std::strerror(r.error) + ")";
        return nullptr;
    }
    std::shared_ptr<const Contents> parsed;
    if (r.state == FileRead::kOk)
        parsed = std::make_shared<const Contents>(Parse(r.data));
    else
        ReportTooLarge(path);  // once per state of the file: the refusal is kept like a parse
    if (!parsed && problem) *problem = TooLargeText();
    std::lock_guard<std::mutex> guard(CacheLock());
    Cache()[path] = Parsed{r.stamp, parsed};
    return parsed;
}

// Threads of this process wait on the mutex, other processes on the lock file, so that a
// read-change-write of one never loses another's change.
std::mutex& ProcessLock() {
    static std::mutex lock;
    return lock;
}

// How long a write waits for another process's lock. A program holds it for one
// read-change-write only; a lock held longer belongs to a program that hangs or to someone
// holding it by hand, and nothing here may wait for that without end (a program's last
// writes happen while it ends).
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(5);

class FolderLock {
public:
    explicit FolderLock(const std::string& file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(kLockPoll);
                continue;
            }
            held_ = errno == EWOULDBLOCK;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool ok() const { return fd_ >= 0; }
    // Not taken because another process kept it past the wait.
    bool heldByOther() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// A change to the contents; false when it left them as they were. Holds its own copies of
// names and texts, so that it can wait in the write-behind queue.
using Change = std::function<bool(Contents&)>;

enum class WriteOutcome { kWritten, kLocked, kFailed };

// Applies `changes` in order to the file as it is now and replaces it; kWritten also when
// nothing needed writing.
WriteOutcome WriteChanges(const std::string& folder, const std::string& path, const std::vector<Change>& changes) {
    std::lock_guard<std::mutex> guard(ProcessLock());
    if (!MakePrivateFolders(folder)) return WriteOutcome::kFailed;
    FolderLock lock(folder + "/profile.lock");
    if (!lock.ok()) return lock.heldByOther() ? WriteOutcome::kLocked : WriteOutcome::kFailed;
    // Never replace a profile that could not be read, or one too large to read.
    const std::shared_ptr<const Contents> current = CurrentContents(path);
    if (!current) return WriteOutcome::kFailed;
    Contents c = *current;
    bool changed = false;
    for (const Change& change : changes) changed = change(c) || changed;
    if (!changed) return WriteOutcome::kWritten;
    return WriteFileAtomically(path, Serialize(c)) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

// The write-behind queue (see Profile::SetWriteBehind): per profile, the changes not yet in
// the file and what this process reads meanwhile (the file as it was with them applied).
// One thread writes them, each time every change queued so far at once. Never destroyed:
// programs end it with SetWriteBehind(false).
class BehindWriter {
public:
    static BehindWriter& Get() {
        static BehindWriter* writer = new BehindWriter;
        return *writer;
    }
    bool on() const { return on_.load(std::memory_order_acquire); }

    std::shared_ptr<const Contents> View(const std::string& path) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = pending_.find(path);
        return it == pending_.end() ? nullptr : it->second.view;
    }

    bool Post(const std::string& folder, const std::string& path, Change change) {
        std::lock_guard<std::mutex> guard(lock_);
        Pending& p = pending_[path];
        std::shared_ptr<const Contents> base = p.view ? p.view : CurrentContents(path);
        if (!base) {  // refused outright, as a direct write is
            if (p.changes.empty()) pending_.erase(path);
            return false;
        }
        Contents c = *base;
        if (!change(c)) {
            if (!p.view) pending_.erase(path);
            return true;
        }
        p.folder = folder;
        p.view = std::make_shared<const Contents>(std::move(c));
        p.changes.push_back(std::move(change));
        wake_.notify_one();
        return true;
    }

    void Start() {
        std::lock_guard<std::mutex> guard(lock_);
        if (thread_.joinable()) return;
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
        on_.store(true, std::memory_order_release);
    }

    // Every change queued before the call has been tried once more (at once, also those
    // waiting to be tried again); false when some are still not in their file.
    bool Flush() {
        std::unique_lock<std::mutex> guard(lock_);
        const uint64_t round = ++flushRound_;
        for (auto& [path, p] : pending_) p.retryAt = {};
        wake_.notify_one();
        done_.wait(guard, [&] {
            if (writing_ > 0) return false;
            for (const auto& [path, p] : pending_)
                if (!p.changes.empty() && p.triedInRound < round && thread_.joinable()) return false;
            return true;
        });
        return pending_.empty();
    }

    // Flushes, ends the thread and forgets what could not be written, with one line per
    // profile: a program ends even when another holds its profile's lock.
    void Stop() {
        if (!on()) return;
        Flush();
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [path, p] : pending_)
                if (!p.changes.empty())
                    StoreLog("Profile " + path + " is left without its last changes (" + std::to_string(p.changes.size()) +
                             "): the program ends " +
                             (p.locked ? "while another program holds its lock." : "and they could not be written."));
            on_.store(false, std::memory_order_release);
            stop_ = true;
            pending_.clear();
            wake_.notify_one();
        }
        thread_.join();
    }

private:
    static constexpr auto kRetry = std::chrono::seconds(5);
    struct Pending {
        std::string folder;
        std::vector<Change> changes;
        std::shared_ptr<const Contents> view;
        bool failed = false;                              // logged once until it is written
        bool locked = false;                              // the last try found another's lock
        std::chrono::steady_clock::time_point retryAt{};  // a failed write waits to be tried again
        uint64_t triedInRound = 0;
    };

    void Run() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            auto next = std::chrono::steady_clock::time_point::max();
            auto it = pending_.begin();
            for (; it != pending_.end(); ++it) {
                if (it->second.changes.empty()) continue;
                if (it->second.retryAt <= now) break;
                next = std::min(next, it->second.retryAt);
            }
            if (it == pending_.end()) {
                if (next == std::chrono::steady_clock::time_point::max())
                    wake_.wait(guard);
                else
                    wake_.wait_until(guard, next);
                continue;
            }
            const std::string path = it->first;
            const std::string folder = it->second.folder;
            const uint64_t round = flushRound_;
            std::vector<Change> batch;
            batch.swap(it->second.changes);
            ++writing_;
            guard.unlock();
            const WriteOutcome outcome = WriteChanges(folder, path, batch);
            const bool ok = outcome == WriteOutcome::kWritten;
            guard.lock();
            --writing_;
            Pending& p = pending_[path];
            p.triedInRound = round;
            if (ok) {
                if (p.failed) StoreLog("Profile " + path + " is written again.");
                p.failed = false;
                if (p.changes.empty()) pending_.erase(path);
            } else {
                batch.insert(batch.end(), std::make_move_iterator(p.changes.begin()),
                             std::make_move_iterator(p.changes.end()));
                p.changes = std::move(batch);
                p.locked = outcome == WriteOutcome::kLocked;
                if (!p.failed)
                    StoreLog("Profile " + path + " could not be written" +
                             (p.locked ? " (another program holds its lock)" : "") +
                             "; its changes are kept and tried again.");
                p.failed = true;
                // A flush that came while this write ran wants it tried again at once.
                p.retryAt = flushRound_ > round ? std::chrono::steady_clock::time_point{}
                                                : std::chrono::steady_clock::now() + kRetry;
            }
            done_.notify_all();
        }
    }

    std::atomic<bool> on_{false};
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::map<std::string, Pending> pending_;
    std::thread thread_;
    bool stop_ = false;
    int writing_ = 0;
    uint64_t flushRound_ = 0;
};

bool Modify(const std::string& folder, const std::string& path, Change change) {
    BehindWriter& behind = BehindWriter::Get();
    if (behind.on()) return behind.Post(folder, path, std::move(change));
    return WriteChanges(folder, path, {std::move(change)}) == WriteOutcome::kWritten;
}

std::optional<std::string> ValueText(const std::string& path, std::string_view section,
                                     std::string_view name, std::string_view tag) {
    // What this process wrote and the file does not hold yet comes first.
    std::shared_ptr<const Contents> c = BehindWriter::Get().on() ? BehindWriter::Get().View(path) : nullptr;
    if (!c) c = CurrentContents(path);
    if (!c) return std::nullopt;
    const Section* s = FindSection(*c, section);
    const Entry* e = s ? FindEntry(*s, name) : nullptr;
    if (!e || e->text.compare(0, tag.size(), tag) != 0) return std::nullopt;
    return e->text.substr(tag.size());
}

bool WriteText(const std::string& folder, const std::string& path, std::string_view section,
               std::string_view name, std::string text) {
    return Modify(folder, path, [section = std::string(section), name = std::string(name), text = std::move(text)](Contents& c) {
        Section* s = FindSection(c, section);
        if (!s) s = &AddSection(c, section);
        Put(*s, name, text);
        return true;
    });
}

}  // namespace

std::string Profile::ConfigRoot() {
    if (std::string folder = UserConfigFolder(); !folder.empty()) return folder;
    // A service started without a home in its environment still has the account's.
    struct passwd pw{};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_dir &&
        pw.pw_dir[0] == '/')
        return std::string(pw.pw_dir) + "/.config";
    return {};
}

Profile::Profile(std::string_view key) : Profile(key, ConfigRoot()) {}

Profile::Profile(std::string_view key, const std::string& root) {
    if (key.empty() || key == "." || key == ".." || key.find('/') != std::string_view::npos ||
        key.find('\0') != std::string_view::npos)
        throw std::invalid_argument("profile key must be one folder name");
    if (root.empty()) throw std::runtime_error("no home folder for the profile");
    if (root.front() != '/') throw std::invalid_argument("profile root must be an absolute path");
    folder_ = root + "/" + std::string(key);
    path_ = folder_ + "/profile.ini";
}

std::string Profile::Problem() const {
    std::string problem;
    CurrentContents(path_, &problem);
    return problem;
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
    return Modify(folder_, path_, [section = std::string(section), name = std::string(name)](Contents& c) {
        Section* s = FindSection(c, section);
        if (!s) return false;
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
            if (EqualNoCase(it->name, name)) {
                s->entries.erase(it);
                s->Reindex();
                return true;
            }
        }
        return false;
    });
}

bool Profile::DeleteSection(std::string_view section) {
    return Modify(folder_, path_, [section = std::string(section)](Contents& c) {
        if (section.empty()) {  // the key itself: its own values go, its sections stay
            const bool had = !c.sections[0].entries.empty();
            c.sections[0].entries.clear();
            c.sections[0].index.clear();
            return had;
        }
        for (auto it = c.sections.begin() + 1; it != c.sections.end(); ++it) {
            if (EqualNoCase(it->name, section)) {
                c.sections.erase(it);
                c.Reindex();
                return true;
            }
        }
        return false;
    });
}

std::vector<std::string> Profile::SectionNames() const {
    std::vector<std::string> names;
    const std::shared_ptr<const Contents> c = CurrentContents(path_);
    if (!c) return names;
    for (size_t i = 1; i < c->sections.size(); ++i) names.push_back(c->sections[i].name);
    return names;
}

void Profile::SetWriteBehind(bool on) {
    if (on)
        BehindWriter::Get().Start();
    else
        BehindWriter::Get().Stop();
}

bool Profile::Flush() {
    BehindWriter& behind = BehindWriter::Get();
    return !behind.on() || behind.Flush();
}

}  // namespace plat
