#include "server/config_file/config_file_keeper.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "lib/persistence/log_writer.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "server/config_file/config_file_io.h"
#include "server/core/core_settings.h"
#include "server/core/dvr_core.h"

namespace {

void Log(const std::string& line) { AppendLogLine("Control.log", line.c_str()); }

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

void LogWrite(const std::string& path, plat::FileWrite result) {
    if (result == plat::FileWrite::kReadOnly)
        Log("Configuration file " + path + " is read-only: it is not overwritten, and the changed settings are not saved.");
    else if (result == plat::FileWrite::kFailed)
        Log("Configuration file could not be written.");
}

}  // namespace

CConfigFileKeeper::CConfigFileKeeper(CDvrCore& core) : m_core(core) {}

CConfigFileKeeper::~CConfigFileKeeper() = default;

std::string CConfigFileKeeper::DefaultPath() {
    return plat::JoinPath(plat::DataFolder(), plat::FormatLocalTime("%Y%m%d", plat::TimeNow()) + ".zlc");
}

void CConfigFileKeeper::OnProfileLoaded() {
    int& flag = m_core.m_bConfigFile;
    std::string& path = m_core.m_strConfigFilePath;
    plat::Profile& profile = m_core.GetProfile();
    m_awaitedPath.clear();
    m_notice.clear();
    const std::string profileProblem = profile.Problem();
    if (!profileProblem.empty()) {
        // Which configuration file the profile names is unknown: none is made or written in
        // its place, so the one it names is found again once the profile can be read.
        flag = 0;
        path.clear();
        m_core.ApplyFirstStartLayout();
        m_notice = "The profile " + profile.path() + " cannot be used: " + profileProblem +
                   ". KOVA runs on default settings and records nothing; changed settings are not saved.";
        Log(m_notice);
    } else if (!flag && AnythingAt(path)) {
        flag = 1;  // not a file: the load refuses it and keeps it aside
    } else if (const std::string aside = flag ? std::string() : RefusedCopyOf(path); !aside.empty()) {
        // The file was refused and set aside on purpose, and no new one could take its place
        // then: it is not awaited, a new one is made.
        flag = 1;
        m_core.ApplyFirstStartLayout();
        Rewrite();
        m_notice = "The configuration file " + path + " was refused and kept as " + aside +
                   ". A new one with default settings takes its place: KOVA records nothing until "
                   "recording is set up again.";
        Log(m_notice);
    } else if (!flag && !path.empty()) {
        // A configured file that is not there may be on a disk not mounted yet: the profile
        // keeps naming it, nothing is written in its place, and it is looked for again.
        flag = 1;
        m_awaitedPath = path;
        m_core.ApplyFirstStartLayout();
        m_notice = "The configuration file " + path +
                   " is missing. KOVA runs on default settings and records nothing until the file is "
                   "there; it looks for it every " + std::to_string(kRetrySeconds) +
                   " seconds. Changed settings are not saved meanwhile.";
        Log(m_notice);
    } else if (!flag) {
        // The profile names no file (first start, or a profile emptied, lost or damaged), but
        // the data folder may well hold the one it named: the newest there is loaded, never
        // replaced.
        const std::string newest = NewestConfigFile(plat::DataFolder());
        if (!newest.empty()) {
            path = newest;
            flag = 1;
            profile.WriteString("", "ConfigFilePath", path);
            profile.WriteInt("", "ConfigFile", 1);
            m_notice = "The profile names no configuration file; KOVA uses the newest one in its data folder, " +
                       newest + ".";
            Log(m_notice);
        } else {
            // Said in the window too unless this is a first start, with no profile yet.
            const bool hadProfile = AnythingAt(profile.path());
            CreateDefault();
            const std::string made = "The profile names no configuration file and there is none in KOVA's data "
                                     "folder: a new one with default settings, " + path +
                                     ", is used. KOVA records nothing until recording is set up.";
            Log(made);
            if (hadProfile) m_notice = made;
        }
    }
}

void CConfigFileKeeper::CreateDefault() {
    m_core.m_strConfigFilePath = DefaultPath();
    m_core.GetProfile().WriteString("", "ConfigFilePath", m_core.m_strConfigFilePath);
    m_core.GetProfile().WriteInt("", "ConfigFile", 1);
    m_core.m_bConfigFile = 1;
    m_core.ApplyFirstStartLayout();
    Rewrite();
}

bool CConfigFileKeeper::IsAwaited() const {
    return !m_awaitedPath.empty() && m_awaitedPath == m_core.m_strConfigFilePath && m_core.m_bConfigFile;
}

bool CConfigFileKeeper::RetryAwaited() {
    if (!IsAwaited() || !AnythingAt(m_awaitedPath)) return false;
    m_awaitedPath.clear();
    m_notice.clear();
    if (!Load()) return false;  // refused: logged and kept aside by the load
    Log("Configuration file " + m_core.m_strConfigFilePath + " is there now; its settings are loaded.");
    return true;
}

bool CConfigFileKeeper::FitsWith(const std::map<int, size_t>& blobSizes) {
    constexpr size_t kMax = core_settings::kMaxConfigBytes;
    // Room to see how far over the bound the settings are now, so a set that shrinks them
    // is told from one that grows them.
    std::vector<uint8_t> buffer(2 * kMax);
    const int whole = m_core.Save(buffer.data(), buffer.size());
    if (whole <= 0) return true;  // unwritable for another reason, which no camera's size mends
    int64_t size = whole;
    for (const auto& [slot, bytes] : blobSizes) {
        CCamera* camera = m_core.GetDvrSystem().GetCamera(slot);
        if (!camera) continue;
        const int now = camera->Save(buffer.data(), buffer.size());
        size += static_cast<int64_t>(bytes) - now;
    }
    return size <= static_cast<int64_t>(kMax);
}

bool CConfigFileKeeper::Load() {
    const std::string& path = m_core.m_strConfigFilePath;
    if (!m_core.m_bConfigFile || path.empty()) return false;
    // Only this server writes its configuration file (the single-server guard covers the
    // profile that names it): temporary files beside it are from a save cut short by a kill.
    if (const int leftovers = plat::RemoveLeftoverTemporaries(path))
        Log("Removed " + std::to_string(leftovers) + " temporary files of " + path + " left by an interrupted save.");
    ConfigFileRead file = ReadConfigFile(path, core_settings::kMaxConfigBytes);
    if (file.missing) return false;
    std::string reason = file.error;
    std::vector<int> damaged;
    // Exactly the file's bytes: what lies past its end is not part of the settings.
    if (reason.empty() && m_core.LoadBlob(file.bytes.data(), file.bytes.size(), reason, &damaged) > 0) {
        if (damaged.empty()) return true;
        const std::string which = DamagedCamerasText(damaged);
        Log("Configuration file " + path + ": the settings of " + which +
            " cannot be read; the other cameras and the program keep theirs.");
        ReplaceRefused("The settings of " + which + " in the configuration file " + path + " are damaged: " +
                       (damaged.size() == 1 ? "it runs" : "they run") + " on default settings and " +
                       (damaged.size() == 1 ? "records" : "record") +
                       " nothing; the other cameras and the program keep their settings.");
        return true;
    }
    Log("Configuration file " + path + " refused: " + reason + ".");
    // What runs now is what a first start runs: every camera shown, nothing recorded.
    m_core.ApplyFirstStartLayout();
    ReplaceRefused("The configuration file " + path + " was refused (" + reason +
                   "). KOVA runs on default settings and records nothing until recording is set up again.");
    return false;
}

void CConfigFileKeeper::ReplaceRefused(const std::string& what) {
    // Added to what the start has to say already (a file chosen in place of the profile's).
    if (!m_notice.empty()) m_notice += " ";
    if (const std::optional<std::string> aside = KeepRefused()) {
        m_notice += what + " The file was kept as " + *aside + "; a new one takes its place.";
        Rewrite();
    } else {
        m_notice += what + " The file cannot be kept aside, so it is not overwritten and changed settings are not saved.";
    }
}

// The settings in a refused file are the user's: the file is renamed aside before anything
// may write a fresh one at its path.
std::optional<std::string> CConfigFileKeeper::KeepRefused() {
    const std::string& path = m_core.m_strConfigFilePath;
    std::string error;
    const std::optional<std::string> aside = KeepRefusedFile(path, plat::TimeNow(), error);
    m_bRefusedFileHeld = !aside.has_value();
    if (aside)
        Log("Configuration file " + path + " kept as " + *aside + "; a new one takes its place.");
    else
        Log("Configuration file " + path + " cannot be kept aside (" + error + "); it is not overwritten.");
    return aside;
}

bool CConfigFileKeeper::Rewrite() {
    const std::string& path = m_core.m_strConfigFilePath;
    if (path.empty()) return false;
    if (IsAwaited()) {
        Log("Configuration file " + path + " is not written: it is missing and awaited.");
        return false;
    }
    if (m_bRefusedFileHeld && !KeepRefused()) return false;
    std::string bytes;
    bytes.resize(core_settings::kMaxConfigBytes);
    const int n = m_core.Save(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    if (n <= 0) {
        Log("Configuration file not written: " + m_core.GetSaveFailure() + ".");
        return false;
    }
    bytes.resize(static_cast<size_t>(n));
    if (m_pWriter) {
        m_pWriter->Post(path, std::move(bytes));
        return true;
    }
    const plat::FileWrite result = plat::ReplaceFileUnlessReadOnly(path, bytes);
    LogWrite(path, result);
    return result == plat::FileWrite::kWritten;
}

void CConfigFileKeeper::WriteBehind(std::function<void()> failed) {
    if (m_pWriter) return;
    m_pWriter = std::make_unique<plat::LatestFileWriter>(
        [failed = std::move(failed)](const std::string& path, plat::FileWrite result) {
            LogWrite(path, result);
            if (result != plat::FileWrite::kWritten && failed) failed();
        });
}

bool CConfigFileKeeper::Flush() { return !m_pWriter || m_pWriter->Flush(); }
