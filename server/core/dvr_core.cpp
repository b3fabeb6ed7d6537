/*
 * Keeps the core's settings in two stores and runs its throttled tick. The profile (a keyed store
 * opened under the program's key) holds the switches, user accounts and window positions. The
 * configuration blob holds the magic, the channel set's part and the core's fields. Load parses a
 * whole blob through core_settings before the channel set or any member changes, and Save writes
 * the same layout back. The installed ICoreServices, when there is one, hears each change right
 * after the fields it depends on are set. Passwords pass through plat::Protect/Unprotect; a form
 * that cannot be turned back is kept as stored rather than dropped.
 */
#include "server/core/dvr_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/profile/protect.h"
#include "lib/persistence/blob.h"
#include "lib/persistence/log_writer.h"
#include "server/core/core_settings.h"
#include "server/display/live_display.h"

namespace {

constexpr const char* kLog = "Control.log";
// Count of per-camera web switches read from the "WebCamera" section; it matches the eighteen
// camera blobs of the channel set.
constexpr int kWebCameras = 18;
constexpr int kMaxProfileUsers = 10000;  // bounds a damaged "UserNumber"
// ParseConfigFile steps over the layout by core_settings::kDisplayLayoutBytes, so a change in the
// display's blob size would make it misread every camera blob.
static_assert(CLiveDisplay::kBlobBytes == core_settings::kDisplayLayoutBytes,
              "the configuration file's parse skips the display layout by its size");

// Formats one integer into a section or key name such as "User3"; the 32-byte buffer bounds the
// result, and snprintf truncates anything longer.
std::string Indexed(const char* format, int i) {
    char text[32];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

void Log(const std::string& line) { AppendLogLine(kLog, line.c_str()); }

// Only an existing regular file counts; an empty path, a directory or a failed stat all give
// false.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Picks the first-start layout mode from the channel count by thresholds: up to 4 channels gives
// 6, up to 8 gives 4, up to 12 gives 1, and more gives 0. For example, 6 channels gives 4.
int FirstStartLayoutMode(int channels) {
    if (channels <= 4) return 6;
    if (channels <= 8) return 4;
    if (channels <= 12) return 1;
    return 0;
}

// The program file's base name after the last slash. The fixed key is used when that name is
// empty, which happens when the path is empty or ends in a slash.
std::string ServerProfileKey() {
    const std::string self = plat::ProgramFile();
    const size_t slash = self.rfind('/');
    std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    return name.empty() ? "KOVA" : name;
}

CDvrCore::CDvrCore(CCaptureCardSet* captureSet, plat::BackBuffer& buffer, const std::string& profileKey)
    : m_profile(profileKey), m_nCreatedAt(plat::TimeNow()), m_system(captureSet, buffer) {
    // Every web camera starts on, matching the default of 1 that LoadSharedSettings uses for
    // absent keys.
    m_bWebCamera.fill(1);
    // A provisional mix start; the profile or a loaded blob replaces it.
    m_dwMixStartTime = static_cast<int>(plat::TimeNow());
    // Lost or unreadable password keys are the operator's business: they go where the
    // operator looks, not to a terminal nobody watches.
    plat::SetProtectLogger([](const std::string& line) { Log(line); });
}

void CDvrCore::InstallServices(std::unique_ptr<ICoreServices> services) { m_pServices = std::move(services); }

// Services stop first because their ports, lines and threads use the job queue and channel set
// that are torn down next.
CDvrCore::~CDvrCore() {
    if (m_pServices) m_pServices->Stop();
    m_pServices.reset();
    // The cameras' alarm threads post to the job queue: both end before either goes.
    m_jobQueue.Stop();
    m_system.Stop();
}

// Copies the service's settings field by field into the core's own IpAnnounceSettings type; the
// two types differ (address vs mailAddress).
CDvrCore::IpAnnounceSettings CDvrCore::GetIpAnnounceSettings() const {
    const ::IpAnnounceSettings& a = m_ipAnnounceSettings;
    return {a.mailboxServer, a.smtpServer, a.address, a.mailboxUser, a.mailboxPassword, a.interval};
}

void CDvrCore::SetIpAnnounceSettings(const IpAnnounceSettings& s) {
    m_ipAnnounceSettings.Change(s.mailboxServer, s.smtpServer, s.mailAddress, s.mailboxUser, s.mailboxPassword,
                                s.interval);
    // The service is told after the settings have changed, so it sees the new values.
    if (m_pServices) m_pServices->OnAnnounceChanged();
}

// Only the capture cameras get the job queue; the other channel slots post no alarms through it.
// Always returns 1.
int CDvrCore::StartCore() {
    m_jobQueue.Start();
    for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) m_system.GetCamera(i)->SetJobQueue(&m_jobQueue);
    return 1;
}

// ---- profile ----

void CDvrCore::LoadRegistrySettings() {
    m_bWatchDog = m_profile.GetInt("", "WatchDog", 0);
    m_strConfigFilePath = m_profile.GetString("", "ConfigFilePath", "");
    // The switch reflects whether the path names an existing regular file now, not any saved
    // switch value.
    m_bConfigFile = FileExists(m_strConfigFilePath) ? 1 : 0;
    m_bModemControl = m_profile.GetInt("", "ModemControl", 0);
    if (m_bModemControl) {
        m_strModemName = m_profile.GetString("", "ModemName", "");
        // Without a line name the link stays off.
        if (m_strModemName.empty()) m_bModemControl = 0;
    }
    // Services settle the configuration file and open ports only after the path and modem fields
    // above are final.
    if (m_pServices) m_pServices->OnProfileLoaded();
    LoadSharedSettings();
}

void CDvrCore::LoadSharedSettings() {
    m_nZoomDlgPosX = m_profile.GetInt("", "ZoomDlgPosX", 0);
    m_nZoomDlgPosY = m_profile.GetInt("", "ZoomDlgPosY", 0);
    // The channel set starts after the zoom position is read and before the web switches, users
    // and guest settings load.
    m_system.Start();
    for (int i = 0; i < kWebCameras; ++i) m_bWebCamera[i] = m_profile.GetInt("WebCamera", Indexed("WebCamera%d", i), 1);
    // Without a stored value the mix start is the load time, which IsRestartDue then counts
    // periods from.
    m_dwMixStartTime = m_profile.GetInt("", "dwMixStartTime", static_cast<int>(plat::TimeNow()));
    LoadUsers();
    m_userList.SetGuestSettings(GuestSettings::FromProfile(m_profile, ""));
}

void CDvrCore::ApplyFirstStartLayout() {
    // Enables and shows g_nChannels + 2 slots (0 through g_nChannels + 1), capped at the channel
    // set's size. For example, 4 channels gives slots 0–5.
    for (int i = 0; i <= g_nChannels + 1 && i < CChannelBank::kCameras; ++i) {
        m_system.EnableChannel(i, 1);
        m_system.SetChannelShown(i, 1);
    }
    m_system.GetLiveDisplay().SetMode(FirstStartLayoutMode(g_nChannels));
    m_system.GetLiveDisplay().SetUserMode(FirstStartLayoutMode(g_nChannels));
}

void CDvrCore::LoadUsers() {
    m_userList.RemoveAll();
    const int count = m_profile.GetInt("", "UserNumber", 0);
    // The cap stops a damaged count from looping through thousands of absent sections.
    for (int i = 0; i < count && i < kMaxProfileUsers; ++i) {
        const std::string section = Indexed("User%d", i);
        std::string name = m_profile.GetString(section, "UserName", "");
        std::string stored = m_profile.GetString(section, "Password", "");
        // A section without a name or stored password is skipped, so later indexes shift down when
        // SaveUsers rewrites them.
        if (name.empty() || stored.empty()) continue;
        UserAccount account{name, {}, m_profile.GetInt(section, "Flags", 0), {}};
        std::optional<std::string> password = plat::Unprotect(stored);
        // An empty clear text is treated like an unreadable one, so such an account cannot log in
        // with an empty entry.
        if (password && !password->empty())
            account.password = *password;
        else
            account.unreadablePassword = stored;  // kept, and no login until a new one is set
        m_userList.AddAccount(account);
    }
}

void CDvrCore::SaveUsers() {
    // The old count, clamped to 0..kMaxProfileUsers, bounds how far the clean-up loop below must
    // go even when the old sections have gaps.
    const int before = std::clamp(m_profile.GetInt("", "UserNumber", 0), 0, kMaxProfileUsers);
    std::vector<UserAccount> accounts = m_userList.Accounts();
    const int count = static_cast<int>(accounts.size());
    // Every stored form first: an account written without one would be gone on the next
    // start, so when any password cannot be protected the stored accounts stay as they are.
    std::vector<std::string> stored(accounts.size());
    for (int i = 0; i < count; ++i) {
        const UserAccount& a = accounts[i];
        // An account with no clear password keeps its unreadable stored form, which may itself be
        // empty.
        if (a.password.empty()) {
            stored[i] = a.unreadablePassword;
            continue;
        }
        std::optional<std::string> form = plat::Protect(a.password);
        if (!form) {
            Log("Users not saved: a password could not be protected.");
            return;
        }
        stored[i] = *form;
    }
    // The count and sections are written only once every stored form exists, so a failed protect
    // leaves the old entries as they were.
    m_profile.WriteInt("", "UserNumber", count);
    for (int i = 0; i < count; ++i) {
        const std::string section = Indexed("User%d", i);
        m_profile.WriteString(section, "UserName", accounts[i].name);
        m_profile.WriteString(section, "Password", stored[i]);
        m_profile.WriteInt(section, "Flags", accounts[i].flags);
    }
    // Sections of accounts that are gone must not come back on the next start. Only those
    // that are there are deleted: a damaged "UserNumber" must not cost thousands of rewrites.
    for (int i = count; i < before || !m_profile.GetString(Indexed("User%d", i), "UserName", "").empty(); ++i)
        if (!m_profile.GetString(Indexed("User%d", i), "UserName", "").empty() ||
            !m_profile.GetString(Indexed("User%d", i), "Password", "").empty())
            m_profile.DeleteSection(Indexed("User%d", i));
}

void CDvrCore::LoadServerSettings() {
    m_bAutorun = m_profile.GetInt("", "Autorun", 0);
    m_bRemoteControl = m_profile.GetInt("", "RemoteControl", 1);
    // Services hear the remote switch as soon as it is read, before the restart fields load.
    if (m_pServices) m_pServices->OnRemoteSwitchLoaded();
    m_bAutoReBoot = m_profile.GetInt("", "AutoReBoot", 0);
    m_bPerHour = m_profile.GetInt("", "bPerHour", 1);
    m_bPerDay = m_profile.GetInt("", "bPerDay", 0);
    m_bPerWeek = m_profile.GetInt("", "bPerWeek", 0);
    m_nPerHour = m_profile.GetInt("", "nPerHour", 6);
}

void CDvrCore::SaveRegistrySettings() {
    m_profile.WriteInt("", "Autorun", m_bAutorun);
    m_profile.WriteInt("", "WatchDog", m_bWatchDog);
    m_profile.WriteInt("", "RemoteControl", m_bRemoteControl);
    m_profile.WriteInt("", "ModemControl", m_bModemControl);
    if (m_bModemControl) m_profile.WriteString("", "ModemName", m_strModemName);
    m_profile.WriteInt("", "AdminPassword", m_bAdminPassword);
    m_profile.WriteInt("", "ZoomDlgPosX", m_nZoomDlgPosX);
    m_profile.WriteInt("", "ZoomDlgPosY", m_nZoomDlgPosY);
    m_profile.WriteInt("", "ConfigFile", m_bConfigFile);
    // The path is cleared in the profile when no configuration file exists, so a stale path is not
    // kept.
    m_profile.WriteString("", "ConfigFilePath", m_bConfigFile ? m_strConfigFilePath : std::string());
    // Users are written in the middle of this sequence; a SaveUsers failure only logs, and the
    // later fields are still written.
    SaveUsers();
    m_profile.WriteInt("", "AutoReBoot", m_bAutoReBoot);
    m_profile.WriteInt("", "bPerHour", m_bPerHour);
    m_profile.WriteInt("", "bPerDay", m_bPerDay);
    m_profile.WriteInt("", "bPerWeek", m_bPerWeek);
    m_profile.WriteInt("", "nPerHour", m_nPerHour);
    m_profile.WriteInt("", "dwMixStartTime", m_dwMixStartTime);
}

// ---- settings blob ----

void CDvrCore::ApplyFileValues(const CoreFileValues& v) {
    // When the file's admin flag is off, the password, its stored form and the lost state are all
    // cleared, and protectedOps becomes all zero.
    m_bAdminPassword = v.adminFlag;
    m_strAdminPassword = v.adminFlag ? v.adminPassword : std::string();
    m_bAdminPasswordLost = v.adminFlag && v.adminLost;
    m_strAdminPasswordStored = v.adminFlag ? v.adminStored : std::string();
    if (m_bAdminPasswordLost)
        Log("The administrator password cannot be read (its key is missing or belongs to another user); it "
            "must be set again. Protected operations stay locked until then.");
    m_bProtected = v.adminFlag ? v.protectedOps : std::array<int, kProtectedOperations>{};
    m_bIpAnnounce = v.ipAnnounce;
    // A file without the flag leaves the settings as they were (and the service stopped).
    if (v.ipAnnounce) m_ipAnnounceSettings = v.ipAnnounceSettings;
    m_bPublicAddress = v.publicFlag;
    m_strPublicAddress = v.publicFlag ? v.publicAddress : std::string();
    if (v.publicRefused)
        Log("The configuration file's public address is neither a host name nor an IP address; the page "
            "names the address the browser reached instead.");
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
    std::string reason;
    std::vector<int> damaged;
    const int used = LoadBlob(data, size, reason, &damaged);
    if (used == 0) Log("Configuration file refused: " + reason + ".");
    else if (!damaged.empty())
        Log("Configuration settings: those of " + DamagedCamerasText(damaged) +
            " cannot be read and stay as they were; the other cameras take theirs.");
    return used;
}

int CDvrCore::LoadBlob(const uint8_t* data, size_t size, std::string& reason, std::vector<int>* damaged) {
    // Everything is parsed before anything changes: a camera loaded from a disabled blob
    // keeps its other settings, so loading the channel set and undoing it is not enough.
    ConfigFileParts parts;
    // Nothing below runs unless the whole file parsed, so a refused file changes no setting.
    if (!ParseConfigFile(data, size, parts, reason)) return 0;
    // With no damage, the channel set must consume exactly the bytes the parse measured. Otherwise
    // the layout and the cameras' spans are loaded one by one, and the empty spans of damaged
    // cameras leave those cameras as they were.
    const bool loaded =
        parts.damagedCameras.empty()
            ? m_system.Load(data + parts.channelSetAt, parts.channelSetBytes) == static_cast<int>(parts.channelSetBytes)
            : m_system.LoadWithCameraBlobs(data + parts.channelSetAt, core_settings::kDisplayLayoutBytes, parts.cameras);
    if (!loaded) {
        reason = "the display layout or a camera's settings cannot be read";
        return 0;
    }
    if (damaged) *damaged = parts.damagedCameras;
    // Core values are applied only after the channel set loaded, and the services are told last,
    // after everything they read is in place.
    ApplyFileValues(parts.core);
    if (m_pServices) m_pServices->OnFileLoaded();
    return static_cast<int>(parts.used);
}

int CDvrCore::Save(uint8_t* data, size_t capacity) {
    // The fit message is set first so every early return below that sets no text of its own
    // reports it; success clears it.
    m_strSaveFailure = "the settings do not fit in 1 MB";
    // The stored form is reused when the password was lost, or when an older file's clear password
    // exceeds kMaxAdminPassword and a stored form exists.
    const bool keepStoredForm =
        m_bAdminPasswordLost || (m_strAdminPassword.size() > kMaxAdminPassword && !m_strAdminPasswordStored.empty());
    if ((m_strAdminPassword.size() > kMaxAdminPassword && !keepStoredForm) || m_strPublicAddress.size() > kMaxCoreString) {
        m_strSaveFailure = "the administrator password or the public address is too long";
        return 0;
    }
    BlobWriter out(data, capacity);
    out.WriteString(kMagic);
    if (!out.ok()) return 0;
    // The channel set writes directly into the buffer, and Skip advances the writer past the bytes
    // it used; 0 or a failed skip means it did not fit.
    const int shown = m_system.Save(out.position(), out.remaining());
    if (shown == 0 || !out.Skip(static_cast<size_t>(shown))) return 0;
    CoreFileValues v;
    v.adminFlag = m_bAdminPassword ? 1 : 0;
    if (v.adminFlag) {
        // A password that could not be read keeps its stored form: writing the empty text
        // in its place would unlock every protected operation on the next start. So does an
        // older file's clear password too long to be protected.
        std::optional<std::string> stored =
            keepStoredForm ? std::optional<std::string>(m_strAdminPasswordStored) : plat::Protect(m_strAdminPassword);
        if (!stored) {
            m_strSaveFailure = "the administrator password could not be protected";
            return 0;
        }
        v.adminStored = *stored;
        v.protectedOps = m_bProtected;
    }
    v.ipAnnounce = m_bIpAnnounce;
    v.publicFlag = m_bPublicAddress;
    v.publicAddress = m_strPublicAddress;
    v.autorun = m_bAutorun;
    v.remote = m_bRemoteControl;
    v.ptzEnable = m_bPtzEnable;
    v.ptzSpeed = m_nPtzSpeed;
    v.ptzProtocol = m_nPtzProtocol;
    v.ptzPort = m_nPtzPort;
    v.ptzPortProtocol = m_nPtzPortProtocol;
    v.ptzSelected = m_nPtzSelectedPort;
    v.autoReboot = m_bAutoReBoot;
    v.perHour = m_bPerHour;
    v.perDay = m_bPerDay;
    v.perWeek = m_bPerWeek;
    v.nPerHour = m_nPerHour;
    v.mixStart = m_dwMixStartTime;
    v.ipAnnounceSettings = m_ipAnnounceSettings;
    // WriteCoreFields checks string lengths and writes the announcement settings only when
    // v.ipAnnounce is set.
    const CoreWrite written = WriteCoreFields(out, v);
    if (written == CoreWrite::kAnnounceFailed)
        m_strSaveFailure = "the IP announcement settings do not fit or their password could not be protected";
    if (written != CoreWrite::kWritten) return 0;
    m_strSaveFailure.clear();
    // Returns the total bytes written: the magic, the channel set's part and the core fields.
    return static_cast<int>(out.offset());
}

// ---- tick, restart, password ----

int CDvrCore::Process(int tick) {
    const plat::Tick now = static_cast<plat::Tick>(tick);
    // The first call only records the tick, so the first real run waits a full throttle interval.
    if (!m_bTickStarted) {
        m_bTickStarted = true;
        m_nLastRun = now;
        return 1;
    }
    const int64_t d = plat::TickDiff(now, m_nLastRun);
    // Ticks within the throttle on either side of the last run are skipped, so a tick counter that
    // steps back slightly does not trigger a run. A jump of more than the throttle either way runs
    // at once.
    if (d >= -kTickThrottleMs && d <= kTickThrottleMs) return 1;
    m_system.Process(tick);
    // Remote settings and the modem link change cameras here, on the thread that runs the
    // channel set.
    if (m_pServices) m_pServices->Tick(tick);
    m_nLastRun = now;
    ++m_nTickRuns;
    return 1;
}

int CDvrCore::QuietMs(int tick) const {
    if (!m_bTickStarted) return 0;
    const int64_t d = plat::TickDiff(static_cast<plat::Tick>(tick), m_nLastRun);
    // The next run comes at the first tick more than the throttle after the last run; the
    // tick may be near the end of its millisecond, so one millisecond less is sure to be quiet.
    if (d < 0 || d > kTickThrottleMs) return 0;
    // With throttle T and d = 3, the next run is at d = T + 1, which is T − 2 ms away; returning T
    // − 3 is one millisecond early.
    return kTickThrottleMs - static_cast<int>(d);
}

void CDvrCore::TimerTick(plat::PeriodicTimer& timer) {
    const int tick = static_cast<int>(plat::TickCount());
    Process(tick);
    // 1,000 wake-ups a second cost more than the runs themselves; the deadline is not later
    // than now, so the timer wakes no later than the first tick that can run.
    if (const int quiet = QuietMs(tick)) timer.SkipUntil(timer.CurrentDeadline() + std::chrono::milliseconds(quiet));
}

bool CDvrCore::IsRestartDue(int64_t now) const {
    // The restart is due in the first kRestartWindowSeconds of each m_nPerHour-hour period after
    // the mix start. For example, with m_nPerHour 6 the period is 21600 s, so d in [21600, 21600 +
    // window) or [43200, 43200 + window) qualifies.
    if (!m_bAutoReBoot || m_nPerHour < 1) return false;
    // No restart within the window after the core was created, so a restart cannot repeat on the
    // next start inside the same window.
    if (now - m_nCreatedAt < kRestartWindowSeconds) return false;
    const int64_t d = now - static_cast<int64_t>(m_dwMixStartTime);
    // The window right at the mix start itself (d near 0) is not a restart point.
    if (d < kRestartWindowSeconds) return false;
    const int64_t period = static_cast<int64_t>(m_nPerHour) * 3600;
    return d % period < kRestartWindowSeconds;
}

// A new password clears the lost state and the stored form, so Save protects the new clear text.
bool CDvrCore::SetAdminPassword(const std::string& password) {
    if (password.size() > kMaxAdminPassword) return false;
    m_strAdminPassword = password;
    m_bAdminPasswordLost = false;
    m_strAdminPasswordStored.clear();
    return true;
}

bool CDvrCore::CheckAdminPassword(const std::string& entry) const {
    // While the password is lost, no entry matches, even an empty one.
    return !m_bAdminPasswordLost && entry == m_strAdminPassword;
}

std::string CDvrCore::GetAdminPassword() const {
    // While the password is lost, a fixed five-byte text starting with a NUL byte is returned in
    // place of the empty password.
    return m_bAdminPasswordLost ? std::string("\0lost", 5) : m_strAdminPassword;
}

bool CDvrCore::IsOperationProtected(int operation) const {
    // Out-of-range operation numbers count as unprotected, and nothing is protected while the
    // admin switch is off.
    return m_bAdminPassword && operation >= 0 && operation < kProtectedOperations && m_bProtected[operation];
}
