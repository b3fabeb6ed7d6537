/*
 * Holds the server core's settings and moves them between the profile, the binary settings file
 * and the running parts. The settings blob is a magic string, then the channel set's own bytes,
 * then the core's fields. Load parses every core field before any is applied and puts the channel
 * set back when the parse fails, while Save writes the fields in the same order. Process throttles
 * the main tick before handing it to the channel system, and IsRestartDue tests the restart
 * schedule. The destructor stops the remote server, then the job queue, then the channel system.
 */
#include "server/app/dvr_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/reboot.h"
#include "platform/base/systime.h"
#include "platform/profile/protect.h"
#include "lib/persistence/blob.h"
#include "server/capture/capture_card_set.h"
#include "lib/persistence/log_writer.h"

namespace {

constexpr const char* kLog = "Control.log";
constexpr int kWebCameras = 18;
constexpr int kMaxProfileUsers = 10000;  // bounds a damaged "UserNumber"

// Formats one int into a 32-byte buffer, so ("User%d", 3) gives "User3".
std::string Indexed(const char* format, int i) {
    char text[32];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

// An empty path, a missing path or a folder all count as no file.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The core's own fields of the settings blob, parsed before anything is changed.
struct CDvrCore::FileValues {
    // 0 or 1: whether an admin password and the protected-operation flags follow in the blob.
    int adminFlag = 0;
    std::string adminPassword;
    // Set when the stored password was present but could not be unprotected.
    bool adminLost = false;
    std::array<int, kProtectedOperations> protectedOps{};
    int ipAnnounce = 0;
    int publicFlag = 0;
    std::string publicAddress;
    int autorun = 0, remote = 0, ptzEnable = 0, ptzSpeed = 0, ptzProtocol = 0, ptzPort = 0;
    std::array<int, 4> ptzPortProtocol{};
    int ptzSelected = 0, autoReboot = 0, perHour = 0, perDay = 0, perWeek = 0, nPerHour = 0, mixStart = 0;
};

// The first-start layout by channel count: up to 4 gives 6, 5 to 8 gives 4, 9 to 12 gives 1, and
// anything more gives 0.
int FirstStartLayoutMode(int channels) {
    if (channels <= 4) return 6;
    if (channels <= 8) return 4;
    if (channels <= 12) return 1;
    return 0;
}

// The profile key is the running program's file name, so "/opt/kova/kovaserver" gives
// "kovaserver". When the link cannot be read or the name is empty, the key is "KOVA".
std::string ServerProfileKey() {
    std::string self(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return "KOVA";
    // readlink does not end the text with a zero, so the string is cut to the byte count it
    // returned.
    self.resize(static_cast<size_t>(n));
    size_t slash = self.rfind('/');
    std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    return name.empty() ? "KOVA" : name;
}

CDvrCore::CDvrCore(CMainWindow* mainWindow, CCaptureCardSet* captureSet, plat::BackBuffer& buffer,
                   const std::string& profileKey)
    : m_pMainWindow(mainWindow),
      m_profile(profileKey),
      m_nCreatedAt(plat::TimeNow()),
      m_system(captureSet, buffer) {
    // Web cameras start enabled; LoadRegistrySettings replaces this with the profile's values.
    m_bWebCamera.fill(1);
    m_dwMixStartTime = static_cast<int>(plat::TimeNow());
}

CDvrCore::~CDvrCore() {
    m_remoteServer.Stop();
    // The cameras' alarm threads post to the job queue: both end before either goes.
    m_jobQueue.Stop();
    m_system.Stop();
}

void CDvrCore::StartRemoteServers() {
    if (m_bRemoteControl) m_remoteServer.Start(&m_remoteSource);
}

int CDvrCore::StartCore() {
    m_jobQueue.Start();
    // Each capture camera gets the queue only after it has started, so no camera posts to a queue
    // that is not running.
    for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) m_system.GetCamera(i)->SetJobQueue(&m_jobQueue);
    // Always 1.
    return 1;
}

// ---- profile ----

void CDvrCore::LoadRegistrySettings() {
    m_bWatchDog = m_profile.GetInt("", "WatchDog", 0);
    m_strConfigFilePath = m_profile.GetString("", "ConfigFilePath", "");
    // A path whose file is gone counts as no file, and a fresh default file is made.
    m_bConfigFile = FileExists(m_strConfigFilePath) ? 1 : 0;
    if (!m_bConfigFile) CreateDefaultConfig();

    m_bModemControl = m_profile.GetInt("", "ModemControl", 0);
    if (m_bModemControl) {
        m_strModemName = m_profile.GetString("", "ModemName", "");
        // The modem link comes with the modem services; without a line name it stays off.
        if (m_strModemName.empty()) m_bModemControl = 0;
    }
    m_nZoomDlgPosX = m_profile.GetInt("", "ZoomDlgPosX", 0);
    m_nZoomDlgPosY = m_profile.GetInt("", "ZoomDlgPosY", 0);
    m_system.Start();
    // Reads kWebCameras entries from the "WebCamera" section, each defaulting to on.
    for (int i = 0; i < kWebCameras; ++i) m_bWebCamera[i] = m_profile.GetInt("WebCamera", Indexed("WebCamera%d", i), 1);
    m_dwMixStartTime = m_profile.GetInt("", "dwMixStartTime", static_cast<int>(plat::TimeNow()));
    LoadUsers();
}

void CDvrCore::CreateDefaultConfig() {
    m_strConfigFilePath = DefaultConfigPath();
    m_profile.WriteString("", "ConfigFilePath", m_strConfigFilePath);
    m_profile.WriteInt("", "ConfigFile", 1);
    m_bConfigFile = 1;
    // Enables and shows g_nChannels + 2 channels, capped at kCameras, so with 4 channels, channels
    // 0 to 5 are used.
    for (int i = 0; i <= g_nChannels + 1 && i < CChannelBank::kCameras; ++i) {
        m_system.EnableChannel(i, 1);
        m_system.SetChannelShown(i, 1);
    }
    m_system.GetLiveDisplay().SetMode(FirstStartLayoutMode(g_nChannels));
    m_system.GetLiveDisplay().SetUserMode(FirstStartLayoutMode(g_nChannels));
    // Writes the default settings at once, so the path stored in the profile names a file that
    // exists.
    RewriteConfigFile();
}

std::string CDvrCore::DefaultConfigPath() {
    // The file in the data folder is named after today's local date in year, month and day digits,
    // with ".zlc" after it.
    return plat::JoinPath(plat::DataFolder(), plat::FormatLocalTime("%Y%m%d", plat::TimeNow()) + ".zlc");
}

void CDvrCore::LoadUsers() {
    // The list is emptied first, so a reload replaces the accounts and does not add to them.
    m_userList.RemoveAll();
    const int count = m_profile.GetInt("", "UserNumber", 0);
    // A damaged count is cut at kMaxProfileUsers. Entries with an empty name or password, or a
    // password that cannot be unprotected, are skipped, so the list can end up shorter than the
    // count.
    for (int i = 0; i < count && i < kMaxProfileUsers; ++i) {
        const std::string section = Indexed("User%d", i);
        std::string name = m_profile.GetString(section, "UserName", "");
        std::string stored = m_profile.GetString(section, "Password", "");
        if (name.empty() || stored.empty()) continue;
        std::optional<std::string> password = plat::Unprotect(stored);
        if (!password || password->empty()) continue;  // lost: the account cannot log in
        m_userList.AddUser(name, *password, m_profile.GetInt(section, "Flags", 0));
    }
}

void CDvrCore::SaveUsers() {
    // The old count, clamped, tells how many stale sections there may be.
    const int before = std::clamp(m_profile.GetInt("", "UserNumber", 0), 0, kMaxProfileUsers);
    std::vector<UserAccount> accounts = m_userList.Accounts();
    const int count = static_cast<int>(accounts.size());
    m_profile.WriteInt("", "UserNumber", count);
    for (int i = 0; i < count; ++i) {
        const std::string section = Indexed("User%d", i);
        std::optional<std::string> stored = plat::Protect(accounts[i].password);
        m_profile.WriteString(section, "UserName", accounts[i].name);
        // A password that cannot be protected is stored empty, and LoadUsers then skips that
        // account.
        m_profile.WriteString(section, "Password", stored ? *stored : std::string());
        m_profile.WriteInt(section, "Flags", accounts[i].flags);
    }
    // Sections of accounts that are gone must not come back on the next start.
    for (int i = count; i < before || !m_profile.GetString(Indexed("User%d", i), "UserName", "").empty(); ++i)
        m_profile.DeleteSection(Indexed("User%d", i));
}

void CDvrCore::LoadServerSettings() {
    m_bAutorun = m_profile.GetInt("", "Autorun", 0);
    // Remote control defaults to on when the profile lacks the value.
    m_bRemoteControl = m_profile.GetInt("", "RemoteControl", 1);
    // TCP 80, 81, 913 and 914 join the remote viewing server as they are built.
    StartRemoteServers();
    m_bAutoReBoot = m_profile.GetInt("", "AutoReBoot", 0);
    m_bPerHour = m_profile.GetInt("", "bPerHour", 1);
    m_bPerDay = m_profile.GetInt("", "bPerDay", 0);
    m_bPerWeek = m_profile.GetInt("", "bPerWeek", 0);
    // The restart period defaults to 6 hours.
    m_nPerHour = m_profile.GetInt("", "nPerHour", 6);
}

void CDvrCore::SaveRegistrySettings() {
    m_profile.WriteInt("", "Autorun", m_bAutorun);
    m_profile.WriteInt("", "WatchDog", m_bWatchDog);
    m_profile.WriteInt("", "RemoteControl", m_bRemoteControl);
    m_profile.WriteInt("", "ModemControl", m_bModemControl);
    // The modem name is kept in the profile only while the link is on.
    if (m_bModemControl) m_profile.WriteString("", "ModemName", m_strModemName);
    m_profile.WriteInt("", "AdminPassword", m_bAdminPassword);
    m_profile.WriteInt("", "ZoomDlgPosX", m_nZoomDlgPosX);
    m_profile.WriteInt("", "ZoomDlgPosY", m_nZoomDlgPosY);
    m_profile.WriteInt("", "ConfigFile", m_bConfigFile);
    // With no config file, the stored path is emptied.
    m_profile.WriteString("", "ConfigFilePath", m_bConfigFile ? m_strConfigFilePath : std::string());
    SaveUsers();
    m_profile.WriteInt("", "AutoReBoot", m_bAutoReBoot);
    m_profile.WriteInt("", "bPerHour", m_bPerHour);
    m_profile.WriteInt("", "bPerDay", m_bPerDay);
    m_profile.WriteInt("", "bPerWeek", m_bPerWeek);
    m_profile.WriteInt("", "nPerHour", m_nPerHour);
    m_profile.WriteInt("", "dwMixStartTime", m_dwMixStartTime);
}

// ---- settings blob ----

bool CDvrCore::ParseCoreFields(BlobReader& in, FileValues& v) const {
    // Up to the public address, every read is tested and a failure refuses the whole file.
    if (!in.ReadIntInRange(v.adminFlag, 0, 1)) return false;
    if (v.adminFlag) {
        std::string stored;
        // The password is read with kAdminPasswordKey and unprotected here; a failed unprotect
        // marks it lost and does not refuse the file.
        if (!in.ReadString(stored, kMaxCoreString, kAdminPasswordKey)) return false;
        std::optional<std::string> clear = plat::Unprotect(stored);
        v.adminLost = !clear.has_value();
        if (clear) v.adminPassword = *clear;
        for (int& flag : v.protectedOps)
            if (!in.ReadIntInRange(flag, 0, 1)) return false;
    }
    if (!in.ReadIntInRange(v.ipAnnounce, 0, 1)) return false;
    // The announcement service's settings come with that service; a file that holds them
    // is not ours to read yet.
    if (v.ipAnnounce) return false;
    if (!in.ReadIntInRange(v.publicFlag, 0, 1)) return false;
    if (v.publicFlag && !in.ReadString(v.publicAddress, kMaxCoreString)) return false;
    // From here, the results of single reads are not tested; the reader's state at the end
    // decides.
    in.ReadInt(v.autorun);
    in.ReadInt(v.remote);
    in.ReadInt(v.ptzEnable);
    in.ReadInt(v.ptzSpeed);
    in.ReadInt(v.ptzProtocol);
    in.ReadIntInRange(v.ptzPort, 0, 3);
    for (int& p : v.ptzPortProtocol) in.ReadIntInRange(p, 0, 1);
    in.ReadIntInRange(v.ptzSelected, 0, 3);
    in.ReadInt(v.autoReboot);
    in.ReadInt(v.perHour);
    in.ReadInt(v.perDay);
    in.ReadInt(v.perWeek);
    in.ReadInt(v.nPerHour);
    in.ReadInt(v.mixStart);
    return in.ok();
}

void CDvrCore::ApplyFileValues(const FileValues& v) {
    m_bAdminPassword = v.adminFlag;
    // Fields guarded by a flag are cleared when their flag is 0, so values from an earlier file do
    // not linger.
    m_strAdminPassword = v.adminFlag ? v.adminPassword : std::string();
    m_bAdminPasswordLost = v.adminFlag && v.adminLost;
    m_bProtected = v.adminFlag ? v.protectedOps : std::array<int, kProtectedOperations>{};
    m_bIpAnnounce = v.ipAnnounce;
    m_bPublicAddress = v.publicFlag;
    m_strPublicAddress = v.publicFlag ? v.publicAddress : std::string();
    m_bAutorun = v.autorun;
    m_bRemoteControl = v.remote;
    m_bPtzEnable = v.ptzEnable;
    m_nPtzSpeed = v.ptzSpeed;
    m_nPtzProtocol = v.ptzProtocol;
    m_nPtzPort = v.ptzPort;
    m_nPtzPortProtocol = v.ptzPortProtocol;
    m_nPtzSelectedPort = v.ptzSelected;
    m_bAutoReBoot = v.autoReboot;
    m_bPerHour = v.perHour;
    m_bPerDay = v.perDay;
    m_bPerWeek = v.perWeek;
    m_nPerHour = v.nPerHour;
    m_dwMixStartTime = v.mixStart;
}

int CDvrCore::Load(const uint8_t* data, size_t size) {
    // A blob that is empty, missing or above kMaxConfigBytes is refused before anything is read.
    if (data == nullptr || size == 0 || size > kMaxConfigBytes) return 0;
    BlobReader in(data, size);
    std::string magic;
    if (!in.ReadString(magic, kMaxCoreString) || magic != kMagic) return 0;

    // The channel set takes its part first; it goes back to what it was if the rest fails.
    std::vector<uint8_t> before(kMaxConfigBytes);
    // The channel set's current bytes are saved first, so a failed parse can put them back.
    const int kept = m_system.Save(before.data(), before.size());
    const int shown = m_system.Load(in.position(), in.remaining());
    // The channel set reports how many bytes it took; the reader skips past them to reach the
    // core's fields.
    if (shown == 0 || !in.Skip(static_cast<size_t>(shown))) return 0;
    FileValues v;
    if (!ParseCoreFields(in, v)) {
        if (kept > 0) m_system.Load(before.data(), static_cast<size_t>(kept));
        AppendLogLine(kLog, "Configuration file refused: damaged or of another version.");
        return 0;
    }
    ApplyFileValues(v);
    StartRemoteServers();
    // Returns the bytes used from the blob's start: the magic, the channel part and the core's
    // fields.
    return static_cast<int>(in.offset());
}

int CDvrCore::Save(uint8_t* data, size_t capacity) {
    // An oversized admin password or public address makes the save fail with 0 before anything is
    // written.
    if (m_strAdminPassword.size() > kMaxAdminPassword || m_strPublicAddress.size() > kMaxCoreString) return 0;
    BlobWriter out(data, capacity);
    // The order here must match ParseCoreFields field for field, or the file is read back shifted.
    out.WriteString(kMagic);
    if (!out.ok()) return 0;
    const int shown = m_system.Save(out.position(), out.remaining());
    if (shown == 0 || !out.Skip(static_cast<size_t>(shown))) return 0;
    const int adminFlag = m_bAdminPassword ? 1 : 0;
    out.WriteInt(adminFlag);
    if (adminFlag) {
        std::optional<std::string> stored = plat::Protect(m_strAdminPassword);
        if (!stored || stored->size() > kMaxCoreString) return 0;
        out.WriteString(*stored, kAdminPasswordKey);
        for (int flag : m_bProtected) out.WriteInt(flag ? 1 : 0);
    }
    // Always 0, so a file this server writes passes the announcement check in ParseCoreFields.
    out.WriteInt(0);  // IP announcement: comes with that service
    out.WriteInt(m_bPublicAddress ? 1 : 0);
    if (m_bPublicAddress) out.WriteString(m_strPublicAddress);
    for (int value : {m_bAutorun, m_bRemoteControl, m_bPtzEnable, m_nPtzSpeed, m_nPtzProtocol, m_nPtzPort})
        out.WriteInt(value);
    for (int p : m_nPtzPortProtocol) out.WriteInt(p);
    for (int value : {m_nPtzSelectedPort, m_bAutoReBoot, m_bPerHour, m_bPerDay, m_bPerWeek, m_nPerHour,
                      m_dwMixStartTime})
        out.WriteInt(value);
    // Returns 0 when the buffer ran out, and otherwise the byte count to store.
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

bool CDvrCore::LoadConfigFile() {
    if (!m_bConfigFile || m_strConfigFilePath.empty()) return false;
    std::ifstream file(m_strConfigFilePath, std::ios::binary);
    if (!file) return false;
    // One byte more than the limit is read, so a larger file shows up as got > kMaxConfigBytes.
    std::vector<uint8_t> bytes(kMaxConfigBytes + 1, 0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const size_t got = static_cast<size_t>(file.gcount());
    if (got > kMaxConfigBytes) {
        AppendLogLine(kLog, "Configuration file refused: larger than 1 MB.");
        return false;
    }
    // The buffer stays 1 MB and zero-filled past the file, as the blob's readers expect.
    return Load(bytes.data(), kMaxConfigBytes) > 0;
}

bool CDvrCore::RewriteConfigFile() {
    if (m_strConfigFilePath.empty()) return false;
    std::vector<uint8_t> bytes(kMaxConfigBytes, 0);
    // The file gets only the n bytes Save used, not the whole buffer.
    const int n = Save(bytes.data(), bytes.size());
    if (n <= 0) {
        AppendLogLine(kLog, "Configuration file not written: the settings do not fit in 1 MB.");
        return false;
    }
    // An atomic write leaves the old file whole if the write fails.
    if (!plat::WriteFileAtomically(m_strConfigFilePath,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<size_t>(n)))) {
        AppendLogLine(kLog, "Configuration file could not be written.");
        return false;
    }
    return true;
}

// ---- tick, restart, password ----

int CDvrCore::Process(int tick) {
    const plat::Tick now = static_cast<plat::Tick>(tick);
    // The first tick only sets the starting point and runs nothing.
    if (!m_bTickStarted) {
        m_bTickStarted = true;
        m_nLastRun = now;
        return 1;
    }
    const int64_t d = plat::TickDiff(now, m_nLastRun);
    // Ticks that fall within kTickThrottleMs of the last run, either way, are skipped, and the
    // start point is not moved. Only a tick farther off runs the system and becomes the new start
    // point.
    if (d >= -kTickThrottleMs && d <= kTickThrottleMs) return 1;
    m_system.Process(tick);
    // A pending remote setting and the modem link's step run here once those services exist.
    m_nLastRun = now;
    ++m_nTickRuns;
    return 1;
}

bool CDvrCore::IsRestartDue(int64_t now) const {
    // Off when restarts are off or the period is below one hour.
    if (!m_bAutoReBoot || m_nPerHour < 1) return false;
    // No restart within kRestartWindowSeconds of the core's creation, so a restart just made does
    // not fire again at once.
    if (now - m_nCreatedAt < kRestartWindowSeconds) return false;
    const int64_t d = now - static_cast<int64_t>(m_dwMixStartTime);
    if (d < kRestartWindowSeconds) return false;
    const int64_t period = static_cast<int64_t>(m_nPerHour) * 3600;
    // Due when the time since the mix start falls in the first kRestartWindowSeconds of a period.
    // With 6 hours the period is 21600 s, and d = 43210 gives 43210 % 21600 = 10, which is due if
    // that is below the window.
    return d % period < kRestartWindowSeconds;
}

bool CDvrCore::Reboot() {
    if (plat::RequestSystemReboot()) return true;
    AppendLogLine(kLog, "Restart of the PC failed.");
    return false;
}

bool CDvrCore::SetAdminPassword(const std::string& password) {
    // Only the text and the lost mark change; whether a password is required stays with
    // m_bAdminPassword.
    if (password.size() > kMaxAdminPassword) return false;
    m_strAdminPassword = password;
    m_bAdminPasswordLost = false;
    return true;
}

bool CDvrCore::CheckAdminPassword(const std::string& entry) const {
    // A lost password matches no entry at all, not even an empty one.
    return !m_bAdminPasswordLost && entry == m_strAdminPassword;
}

std::string CDvrCore::GetAdminPassword() const {
    // When lost, this returns a fixed five-byte marker that starts with a zero byte, never the
    // stored text.
    return m_bAdminPasswordLost ? std::string("\0lost", 5) : m_strAdminPassword;
}

bool CDvrCore::IsOperationProtected(int operation) const {
    // False while no admin password is set or when the operation is out of range.
    return m_bAdminPassword && operation >= 0 && operation < kProtectedOperations && m_bProtected[operation];
}
