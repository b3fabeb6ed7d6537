#include "server/core/dvr_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/profile/protect.h"
#include "lib/persistence/blob.h"
#include "lib/persistence/log_writer.h"
#include "server/core/config_file.h"
#include "server/core/core_settings.h"
#include "server/display/live_display.h"

namespace {

constexpr const char* kLog = "Control.log";
constexpr int kWebCameras = 18;
constexpr int kMaxProfileUsers = 10000;  // bounds a damaged "UserNumber"
static_assert(CLiveDisplay::kBlobBytes == core_settings::kDisplayLayoutBytes,
              "the configuration file's parse skips the display layout by its size");

std::string Indexed(const char* format, int i) {
    char text[32];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

void Log(const std::string& line) { AppendLogLine(kLog, line.c_str()); }

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Anything at `path`: what is there but no file is refused and kept aside by the load.
bool AnythingAt(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// The newest configuration file ("*.zlc", a regular file) in `folder` by the time it was last
// written; empty when there is none.
std::string NewestConfigFile(const std::string& folder) {
    std::error_code error;
    std::string newest;
    std::filesystem::file_time_type newestTime{};
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".zlc" || !entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const std::filesystem::file_time_type written = entry.last_write_time(error);
        if (error) continue;
        if (newest.empty() || written > newestTime || (written == newestTime && path.string() > newest)) {
            newest = path.string();
            newestTime = written;
        }
    }
    return newest;
}

// A copy of `path` that a refusal set aside ("<path>.refused-..."); empty when there is none.
std::string RefusedCopyOf(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string prefix = p.filename().string() + ".refused-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    return {};
}

// "camera 6", "cameras 6 and 7", "cameras 6 to 9" for slots in one run.
std::string CameraNumbers(const std::vector<int>& slots) {
    const std::string first = std::to_string(slots.front() + 1), last = std::to_string(slots.back() + 1);
    if (slots.size() == 1) return "camera " + first;
    return "cameras " + first + (slots.size() == 2 ? " and " : " to ") + last;
}

void LogConfigWrite(const std::string& path, plat::FileWrite result) {
    if (result == plat::FileWrite::kReadOnly)
        Log("Configuration file " + path + " is read-only: it is not overwritten, and the changed settings are not saved.");
    else if (result == plat::FileWrite::kFailed)
        Log("Configuration file could not be written.");
}

}  // namespace

int FirstStartLayoutMode(int channels) {
    if (channels <= 4) return 6;
    if (channels <= 8) return 4;
    if (channels <= 12) return 1;
    return 0;
}

std::string ServerProfileKey() {
    const std::string self = plat::ProgramFile();
    const size_t slash = self.rfind('/');
    std::string name = slash == std::string::npos ? self : self.substr(slash + 1);
    return name.empty() ? "KOVA" : name;
}

CDvrCore::CDvrCore(CCaptureCardSet* captureSet, plat::BackBuffer& buffer, const std::string& profileKey)
    : m_profile(profileKey), m_nCreatedAt(plat::TimeNow()), m_system(captureSet, buffer) {
    m_bWebCamera.fill(1);
    m_dwMixStartTime = static_cast<int>(plat::TimeNow());
    // Lost or unreadable password keys are the operator's business: they go where the
    // operator looks, not to a terminal nobody watches.
    plat::SetProtectLogger([](const std::string& line) { Log(line); });
}

void CDvrCore::InstallServices(std::unique_ptr<ICoreServices> services) { m_pServices = std::move(services); }

bool CDvrCore::ConfigFitsWith(const std::map<int, size_t>& blobSizes) {
    // Room to see how far over the bound the settings are now, so a set that shrinks them
    // is told from one that grows them.
    std::vector<uint8_t> buffer(2 * kMaxConfigBytes);
    const int whole = Save(buffer.data(), buffer.size());
    if (whole <= 0) return true;  // unwritable for another reason, which no camera's size mends
    int64_t size = whole;
    for (const auto& [slot, bytes] : blobSizes) {
        CCamera* camera = m_system.GetCamera(slot);
        if (!camera) continue;
        const int now = camera->Save(buffer.data(), buffer.size());
        size += static_cast<int64_t>(bytes) - now;
    }
    return size <= static_cast<int64_t>(kMaxConfigBytes);
}

CDvrCore::~CDvrCore() {
    if (m_pServices) m_pServices->Stop();
    m_pServices.reset();
    m_ipAnnounce.Stop();
    // The cameras' alarm threads post to the job queue: both end before either goes.
    m_jobQueue.Stop();
    m_system.Stop();
}

CDvrCore::IpAnnounceSettings CDvrCore::GetIpAnnounceSettings() const {
    IpAnnounceSettings s;
    m_ipAnnounce.GetSettings(s.mailboxServer, s.smtpServer, s.mailAddress, s.mailboxUser, s.mailboxPassword,
                             &s.interval);
    return s;
}

void CDvrCore::SetIpAnnounceSettings(const IpAnnounceSettings& s) {
    // The service takes new settings only while stopped; it runs again when the flag is on.
    m_ipAnnounce.Stop();
    m_ipAnnounce.SetSettings(s.mailboxServer, s.smtpServer, s.mailAddress, s.mailboxUser, s.mailboxPassword,
                             s.interval);
    if (m_pServices) m_pServices->OnAnnounceChanged();
}

int CDvrCore::StartCore() {
    m_jobQueue.Start();
    for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) m_system.GetCamera(i)->SetJobQueue(&m_jobQueue);
    return 1;
}

// ---- profile ----

void CDvrCore::LoadRegistrySettings() {
    m_bWatchDog = m_profile.GetInt("", "WatchDog", 0);
    m_strConfigFilePath = m_profile.GetString("", "ConfigFilePath", "");
    m_bConfigFile = FileExists(m_strConfigFilePath) ? 1 : 0;
    m_strAwaitedConfigPath.clear();
    m_strSettingsNotice.clear();
    const std::string profileProblem = m_profile.Problem();
    if (!profileProblem.empty()) {
        // Which configuration file the profile names is unknown: none is made or written in
        // its place, so the one it names is found again once the profile can be read.
        m_bConfigFile = 0;
        m_strConfigFilePath.clear();
        ApplyFirstStartLayout();
        m_strSettingsNotice = "The profile " + m_profile.path() + " cannot be used: " + profileProblem +
                              ". KOVA runs on default settings and records nothing; changed settings are not saved.";
        Log(m_strSettingsNotice);
    } else if (!m_bConfigFile && AnythingAt(m_strConfigFilePath)) {
        m_bConfigFile = 1;  // not a file: the load refuses it and keeps it aside
    } else if (const std::string aside = m_bConfigFile ? std::string() : RefusedCopyOf(m_strConfigFilePath);
               !aside.empty()) {
        // The file was refused and set aside on purpose, and no new one could take its place
        // then: it is not awaited, a new one is made.
        m_bConfigFile = 1;
        ApplyFirstStartLayout();
        RewriteConfigFile();
        m_strSettingsNotice = "The configuration file " + m_strConfigFilePath + " was refused and kept as " + aside +
                              ". A new one with default settings takes its place: KOVA records nothing until "
                              "recording is set up again.";
        Log(m_strSettingsNotice);
    } else if (!m_bConfigFile && !m_strConfigFilePath.empty()) {
        // A configured file that is not there may be on a disk not mounted yet: the profile
        // keeps naming it, nothing is written in its place, and it is looked for again.
        m_bConfigFile = 1;
        m_strAwaitedConfigPath = m_strConfigFilePath;
        ApplyFirstStartLayout();
        m_strSettingsNotice = "The configuration file " + m_strConfigFilePath +
                              " is missing. KOVA runs on default settings and records nothing until the file is "
                              "there; it looks for it every " + std::to_string(kConfigRetrySeconds) +
                              " seconds. Changed settings are not saved meanwhile.";
        Log(m_strSettingsNotice);
    } else if (!m_bConfigFile) {
        // The profile names no file (first start, or a profile emptied, lost or damaged), but
        // the data folder may well hold the one it named: the newest there is loaded, never
        // replaced.
        const std::string newest = NewestConfigFile(plat::DataFolder());
        if (!newest.empty()) {
            m_strConfigFilePath = newest;
            m_bConfigFile = 1;
            m_profile.WriteString("", "ConfigFilePath", m_strConfigFilePath);
            m_profile.WriteInt("", "ConfigFile", 1);
            m_strSettingsNotice = "The profile names no configuration file; KOVA uses the newest one in its data "
                                  "folder, " + newest + ".";
            Log(m_strSettingsNotice);
        } else {
            // Said in the window too unless this is a first start, with no profile yet.
            const bool hadProfile = AnythingAt(m_profile.path());
            CreateDefaultConfig();
            const std::string made = "The profile names no configuration file and there is none in KOVA's data "
                                     "folder: a new one with default settings, " + m_strConfigFilePath +
                                     ", is used. KOVA records nothing until recording is set up.";
            Log(made);
            if (hadProfile) m_strSettingsNotice = made;
        }
    }

    m_bModemControl = m_profile.GetInt("", "ModemControl", 0);
    if (m_bModemControl) {
        m_strModemName = m_profile.GetString("", "ModemName", "");
        // Without a line name the link stays off.
        if (m_strModemName.empty()) m_bModemControl = 0;
    }
    if (m_pServices) m_pServices->OnProfileLoaded();
    LoadSharedSettings();
}

void CDvrCore::LoadSharedSettings() {
    m_nZoomDlgPosX = m_profile.GetInt("", "ZoomDlgPosX", 0);
    m_nZoomDlgPosY = m_profile.GetInt("", "ZoomDlgPosY", 0);
    m_system.Start();
    for (int i = 0; i < kWebCameras; ++i) m_bWebCamera[i] = m_profile.GetInt("WebCamera", Indexed("WebCamera%d", i), 1);
    m_dwMixStartTime = m_profile.GetInt("", "dwMixStartTime", static_cast<int>(plat::TimeNow()));
    LoadUsers();
    m_userList.SetGuestSettings(GuestSettings::FromProfile(m_profile, ""));
}

void CDvrCore::CreateDefaultConfig() {
    m_strConfigFilePath = DefaultConfigPath();
    m_profile.WriteString("", "ConfigFilePath", m_strConfigFilePath);
    m_profile.WriteInt("", "ConfigFile", 1);
    m_bConfigFile = 1;
    ApplyFirstStartLayout();
    RewriteConfigFile();
}

void CDvrCore::ApplyFirstStartLayout() {
    for (int i = 0; i <= g_nChannels + 1 && i < CChannelBank::kCameras; ++i) {
        m_system.EnableChannel(i, 1);
        m_system.SetChannelShown(i, 1);
    }
    m_system.GetLiveDisplay().SetMode(FirstStartLayoutMode(g_nChannels));
    m_system.GetLiveDisplay().SetUserMode(FirstStartLayoutMode(g_nChannels));
}

bool CDvrCore::IsConfigFileAwaited() const {
    return !m_strAwaitedConfigPath.empty() && m_strAwaitedConfigPath == m_strConfigFilePath && m_bConfigFile;
}

bool CDvrCore::RetryAwaitedConfigFile() {
    if (!IsConfigFileAwaited() || !AnythingAt(m_strAwaitedConfigPath)) return false;
    m_strAwaitedConfigPath.clear();
    m_strSettingsNotice.clear();
    if (!LoadConfigFile()) return false;  // refused: logged and kept aside by the load
    Log("Configuration file " + m_strConfigFilePath + " is there now; its settings are loaded.");
    return true;
}

std::string CDvrCore::DefaultConfigPath() {
    return plat::JoinPath(plat::DataFolder(), plat::FormatLocalTime("%Y%m%d", plat::TimeNow()) + ".zlc");
}

void CDvrCore::LoadUsers() {
    m_userList.RemoveAll();
    const int count = m_profile.GetInt("", "UserNumber", 0);
    for (int i = 0; i < count && i < kMaxProfileUsers; ++i) {
        const std::string section = Indexed("User%d", i);
        std::string name = m_profile.GetString(section, "UserName", "");
        std::string stored = m_profile.GetString(section, "Password", "");
        if (name.empty() || stored.empty()) continue;
        UserAccount account{name, {}, m_profile.GetInt(section, "Flags", 0), {}};
        std::optional<std::string> password = plat::Unprotect(stored);
        if (password && !password->empty())
            account.password = *password;
        else
            account.unreadablePassword = stored;  // kept, and no login until a new one is set
        m_userList.AddAccount(account);
    }
}

void CDvrCore::SaveUsers() {
    const int before = std::clamp(m_profile.GetInt("", "UserNumber", 0), 0, kMaxProfileUsers);
    std::vector<UserAccount> accounts = m_userList.Accounts();
    const int count = static_cast<int>(accounts.size());
    // Every stored form first: an account written without one would be gone on the next
    // start, so when any password cannot be protected the stored accounts stay as they are.
    std::vector<std::string> stored(accounts.size());
    for (int i = 0; i < count; ++i) {
        const UserAccount& a = accounts[i];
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

void CDvrCore::ApplyFileValues(const CoreFileValues& v) {
    m_bAdminPassword = v.adminFlag;
    m_strAdminPassword = v.adminFlag ? v.adminPassword : std::string();
    m_bAdminPasswordLost = v.adminFlag && v.adminLost;
    m_strAdminPasswordStored = v.adminFlag ? v.adminStored : std::string();
    if (m_bAdminPasswordLost)
        Log("The administrator password cannot be read (its key is missing or belongs to another user); it "
            "must be set again. Protected operations stay locked until then.");
    m_bProtected = v.adminFlag ? v.protectedOps : std::array<int, kProtectedOperations>{};
    m_bIpAnnounce = v.ipAnnounce;
    // The service's settings change only while its thread is stopped; a file without the
    // flag leaves them as they were, and the service stopped.
    m_ipAnnounce.Stop();
    if (v.ipAnnounce) m_ipAnnounce.ApplySettings(v.ipAnnounceSettings);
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
        Log("Configuration settings: those of " + CameraNumbers(damaged) +
            " cannot be read and stay as they were; the other cameras take theirs.");
    return used;
}

int CDvrCore::LoadBlob(const uint8_t* data, size_t size, std::string& reason, std::vector<int>* damaged) {
    // Everything is parsed before anything changes: a camera loaded from a disabled blob
    // keeps its other settings, so loading the channel set and undoing it is not enough.
    ConfigFileParts parts;
    if (!ParseConfigFile(data, size, parts, reason)) return 0;
    const bool loaded =
        parts.damagedCameras.empty()
            ? m_system.Load(data + parts.channelSetAt, parts.channelSetBytes) == static_cast<int>(parts.channelSetBytes)
            : m_system.LoadWithCameraBlobs(data + parts.channelSetAt, core_settings::kDisplayLayoutBytes, parts.cameras);
    if (!loaded) {
        reason = "the display layout or a camera's settings cannot be read";
        return 0;
    }
    if (damaged) *damaged = parts.damagedCameras;
    ApplyFileValues(parts.core);
    if (m_pServices) m_pServices->OnFileLoaded();
    return static_cast<int>(parts.used);
}

int CDvrCore::Save(uint8_t* data, size_t capacity) {
    m_strSaveFailure = "the settings do not fit in 1 MB";
    const bool keepStoredForm =
        m_bAdminPasswordLost || (m_strAdminPassword.size() > kMaxAdminPassword && !m_strAdminPasswordStored.empty());
    if ((m_strAdminPassword.size() > kMaxAdminPassword && !keepStoredForm) || m_strPublicAddress.size() > kMaxCoreString) {
        m_strSaveFailure = "the administrator password or the public address is too long";
        return 0;
    }
    BlobWriter out(data, capacity);
    out.WriteString(kMagic);
    if (!out.ok()) return 0;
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
    const CoreWrite written = WriteCoreFields(out, v, m_ipAnnounce);
    if (written == CoreWrite::kAnnounceFailed)
        m_strSaveFailure = "the IP announcement settings do not fit or their password could not be protected";
    if (written != CoreWrite::kWritten) return 0;
    m_strSaveFailure.clear();
    return static_cast<int>(out.offset());
}

bool CDvrCore::LoadConfigFile() {
    if (!m_bConfigFile || m_strConfigFilePath.empty()) return false;
    // Only this server writes its configuration file (the single-server guard covers the
    // profile that names it): temporary files beside it are from a save cut short by a kill.
    if (const int leftovers = plat::RemoveLeftoverTemporaries(m_strConfigFilePath))
        Log("Removed " + std::to_string(leftovers) + " temporary files of " + m_strConfigFilePath +
            " left by an interrupted save.");
    ConfigFileRead file = ReadConfigFile(m_strConfigFilePath, kMaxConfigBytes);
    if (file.missing) return false;
    std::string reason = file.error;
    std::vector<int> damaged;
    // Exactly the file's bytes: what lies past its end is not part of the settings.
    if (reason.empty() && LoadBlob(file.bytes.data(), file.bytes.size(), reason, &damaged) > 0) {
        if (damaged.empty()) return true;
        const std::string which = CameraNumbers(damaged);
        Log("Configuration file " + m_strConfigFilePath + ": the settings of " + which +
            " cannot be read; the other cameras and the program keep theirs.");
        ReplaceRefusedConfigFile("The settings of " + which + " in the configuration file " + m_strConfigFilePath +
                                 " are damaged: " + (damaged.size() == 1 ? "it runs" : "they run") +
                                 " on default settings and " + (damaged.size() == 1 ? "records" : "record") +
                                 " nothing; the other cameras and the program keep their settings.");
        return true;
    }
    Log("Configuration file " + m_strConfigFilePath + " refused: " + reason + ".");
    // What runs now is what a first start runs: every camera shown, nothing recorded.
    ApplyFirstStartLayout();
    ReplaceRefusedConfigFile("The configuration file " + m_strConfigFilePath + " was refused (" + reason +
                             "). KOVA runs on default settings and records nothing until recording is set up again.");
    return false;
}

void CDvrCore::ReplaceRefusedConfigFile(const std::string& what) {
    // Added to what the start has to say already (a file chosen in place of the profile's).
    if (!m_strSettingsNotice.empty()) m_strSettingsNotice += " ";
    if (const std::optional<std::string> aside = KeepRefusedConfigFile()) {
        m_strSettingsNotice += what + " The file was kept as " + *aside + "; a new one takes its place.";
        RewriteConfigFile();
    } else {
        m_strSettingsNotice += what + " The file cannot be kept aside, so it is not overwritten and changed settings "
                                      "are not saved.";
    }
}

// The settings in a refused file are the user's: the file is renamed aside before anything
// may write a fresh one at its path.
std::optional<std::string> CDvrCore::KeepRefusedConfigFile() {
    std::string error;
    const std::optional<std::string> aside = KeepRefusedFile(m_strConfigFilePath, plat::TimeNow(), error);
    m_bRefusedFileHeld = !aside.has_value();
    if (aside)
        Log("Configuration file " + m_strConfigFilePath + " kept as " + *aside + "; a new one takes its place.");
    else
        Log("Configuration file " + m_strConfigFilePath + " cannot be kept aside (" + error +
            "); it is not overwritten.");
    return aside;
}

bool CDvrCore::RewriteConfigFile() {
    if (m_strConfigFilePath.empty()) return false;
    if (IsConfigFileAwaited()) {
        Log("Configuration file " + m_strConfigFilePath + " is not written: it is missing and awaited.");
        return false;
    }
    if (m_bRefusedFileHeld && !KeepRefusedConfigFile()) return false;
    std::string bytes;
    bytes.resize(kMaxConfigBytes);
    const int n = Save(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    if (n <= 0) {
        Log("Configuration file not written: " + m_strSaveFailure + ".");
        return false;
    }
    bytes.resize(static_cast<size_t>(n));
    if (m_pConfigWriter) {
        m_pConfigWriter->Post(m_strConfigFilePath, std::move(bytes));
        return true;
    }
    const plat::FileWrite result = plat::ReplaceFileUnlessReadOnly(m_strConfigFilePath, bytes);
    LogConfigWrite(m_strConfigFilePath, result);
    return result == plat::FileWrite::kWritten;
}

void CDvrCore::WriteConfigFileBehind(std::function<void()> failed) {
    if (m_pConfigWriter) return;
    m_pConfigWriter = std::make_unique<plat::LatestFileWriter>(
        [failed = std::move(failed)](const std::string& path, plat::FileWrite result) {
            LogConfigWrite(path, result);
            if (result != plat::FileWrite::kWritten && failed) failed();
        });
}

bool CDvrCore::FlushConfigFile() { return !m_pConfigWriter || m_pConfigWriter->Flush(); }

// ---- tick, restart, password ----

int CDvrCore::Process(int tick) {
    const plat::Tick now = static_cast<plat::Tick>(tick);
    if (!m_bTickStarted) {
        m_bTickStarted = true;
        m_nLastRun = now;
        return 1;
    }
    const int64_t d = plat::TickDiff(now, m_nLastRun);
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
    if (!m_bAutoReBoot || m_nPerHour < 1) return false;
    if (now - m_nCreatedAt < kRestartWindowSeconds) return false;
    const int64_t d = now - static_cast<int64_t>(m_dwMixStartTime);
    if (d < kRestartWindowSeconds) return false;
    const int64_t period = static_cast<int64_t>(m_nPerHour) * 3600;
    return d % period < kRestartWindowSeconds;
}

bool CDvrCore::SetAdminPassword(const std::string& password) {
    if (password.size() > kMaxAdminPassword) return false;
    m_strAdminPassword = password;
    m_bAdminPasswordLost = false;
    m_strAdminPasswordStored.clear();
    return true;
}

bool CDvrCore::CheckAdminPassword(const std::string& entry) const {
    return !m_bAdminPasswordLost && entry == m_strAdminPassword;
}

std::string CDvrCore::GetAdminPassword() const {
    return m_bAdminPasswordLost ? std::string("\0lost", 5) : m_strAdminPassword;
}

bool CDvrCore::IsOperationProtected(int operation) const {
    return m_bAdminPassword && operation >= 0 && operation < kProtectedOperations && m_bProtected[operation];
}
