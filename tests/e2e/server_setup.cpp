/*
 * Writes and reads back a server's starting state with the server's own core code. While a
 * ProgramFolders object points XDG_CONFIG_HOME and KOVA_DATA_DIR at the program's folders, a
 * CDvrCore is built on a back buffer. WriteServerSetup sets its channels, recorders, motion rules,
 * alarm, accounts, pan/tilt/zoom and modem, then has the configuration file keeper rewrite the
 * file. The readers load that profile and file back. Each entry point that builds a core sets
 * g_nChannels to the camera count before the core is made. It restores the count only after the
 * core's inner scope closes, so the core lives its whole life under that count.
 */
#include "server_setup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "server/channels/camera.h"
#include "server/channels/channel_count.h"
#include "server/config_file/config_file_keeper.h"
#include "server/core/dvr_core.h"

namespace kova_test {

namespace {

// The program's folders as this process's environment while the core writes, so the
// profile, the key file of its passwords and the configuration file land where the program
// looks for them.
class ProgramFolders {
public:
    // The variables are swapped here and restored only in the destructor, so everything built and
    // destroyed while this object lives, including a core's saves on destruction, writes into the
    // program's folders.
    explicit ProgramFolders(const ServerProgram& server)
        : config_(Swap("XDG_CONFIG_HOME", server.ConfigHome())), data_(Swap("KOVA_DATA_DIR", server.DataFolder())) {}
    ~ProgramFolders() {
        Restore("XDG_CONFIG_HOME", config_);
        Restore("KOVA_DATA_DIR", data_);
    }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    // Returns whether the variable was set as well as its value, so Restore can unset a variable
    // that was unset instead of leaving it set to an empty string.
    static Saved Swap(const char* name, const std::string& value) {
        Saved old;
        if (const char* v = std::getenv(name)) old = {true, v};
        setenv(name, value.c_str(), 1);
        return old;
    }
    static void Restore(const char* name, const Saved& old) {
        if (old.set) setenv(name, old.value.c_str(), 1);
        else unsetenv(name);
    }
    Saved config_, data_;
};

// The rows of the grid between the captions, every column.
void WatchMiddle(CMotionRuleSet& motion) {
    // Skips four rows at the top and four at the bottom but keeps every column. With a grid of 16
    // rows, rows 4 to 11 are watched.
    std::vector<MotionCell> cells;
    for (int r = 4; r < CMotionRuleSet::kGridSize - 4; ++r)
        for (int c = 0; c < CMotionRuleSet::kGridSize; ++c) cells.push_back({c, r});
    // AddRegion may return null; the OR rule is then not added, and the camera has no motion
    // region.
    MotionRegion* region = motion.AddRegion(0, 20, cells);
    if (region) motion.AddRule(MotionRule::kOr, {region->id});
}

void ArmAlarm(CCamera& camera, const MotionAlarm& alarm) {
    WatchMiddle(camera.GetAlarmMotion());
    // Settings are given before each job is enabled.
    CAlarmNotifyJob& notice = camera.GetAlarmNotifyJob();
    notice.SetSettings({{{alarm.noticeHost, 2}}});
    notice.SetEnabled(true);
    CMailAlertJob& mail = camera.GetMailJob();
    mail.SetSettings(alarm.mail);
    mail.SetEnabled(true);
}

}  // namespace

// Loads the file whose path the profile's ConfigFilePath names, the one WriteServerSetup records.
// When Load fails, the name stays empty.
std::string CameraNameInConfigFile(const ServerProgram& server, int cameras, int camera) {
    ProgramFolders folders(server);
    const int savedChannels = g_nChannels;
    g_nChannels = cameras;
    std::string name;
    {
        plat::BackBuffer buffer;
        CDvrCore core(nullptr, buffer, "KOVA");
        core.m_bConfigFile = 1;
        core.m_strConfigFilePath = plat::Profile("KOVA").GetString("", "ConfigFilePath", "");
        // The keeper reads into the core, and the name comes from the core's camera, as the server
        // itself would see it.
        if (CConfigFileKeeper(core).Load()) name = core.GetDvrSystem().GetCamera(camera)->GetName();
    }
    g_nChannels = savedChannels;
    return name;
}

std::string ConfigFilePath(const ServerProgram& server) {
    ProgramFolders folders(server);
    return plat::Profile("KOVA").GetString("", "ConfigFilePath", "");
}

bool WriteSiteSetup(const ServerProgram& client, const SiteSettings& site) {
    ProgramFolders folders(client);
    plat::Profile profile(SiteSettings::kProfileKey);
    return site.Save(profile);
}

void InProgramFolders(const ServerProgram& program, const std::function<void()>& write) {
    ProgramFolders folders(program);
    write();
}

std::string MotionFolder(const ServerProgram& server) { return server.DataFolder() + "/motion"; }

// The results of both mkdir calls are not checked, so folders left by an earlier call are reused.
// They are made before the environment swap because they use DataFolder directly.
std::string WriteServerSetup(const ServerProgram& server, const ServerSetup& setup) {
    const std::string folder = server.DataFolder() + "/recordings";
    ::mkdir(folder.c_str(), 0700);
    ::mkdir(MotionFolder(server).c_str(), 0700);
    ProgramFolders folders(server);
    const int savedChannels = g_nChannels;
    g_nChannels = setup.cameras;
    {
        plat::BackBuffer buffer;
        CDvrCore core(nullptr, buffer, "KOVA");
        CDvrSystem& system = core.GetDvrSystem();
        for (int i = 0; i < setup.cameras; ++i) {
            system.EnableChannel(i, 1);
            system.SetChannelShown(i, 1);
            // A recording list shorter than the camera count leaves the rest off. For example,
            // with 4 cameras and {kContinuous, kOnMotion}, cameras 2 and 3 do not record.
            const Recording mode = i < static_cast<int>(setup.recording.size()) ? setup.recording[i] : Recording::kOff;
            RecorderSettings s = system.GetCamera(i)->GetRecorder().GetSettings();
            s.enabled = mode != Recording::kOff;
            s.continuous = mode == Recording::kContinuous;
            s.frameRate = setup.frameRate;
            s.reserveMb = 0;
            // Motion cameras go to MotionFolder, and every other camera, including the ones that
            // are off, goes to the recordings folder, so that folder holds only continuous
            // recordings.
            s.folders = {mode == Recording::kOnMotion ? MotionFolder(server) : folder};
            system.GetCamera(i)->GetRecorder().SetSettings(s);
            if (mode == Recording::kOnMotion) WatchMiddle(system.GetCamera(i)->GetRecordMotion());
            // The default alarm camera of -1 never equals i, so no camera is armed.
            if (i == setup.alarm.camera) ArmAlarm(*system.GetCamera(i), setup.alarm);
        }
        // The title and playback channels follow the cameras and are on, as the program's
        // first start leaves them: remote viewers play recordings back through the latter.
        for (int i = setup.cameras; i <= setup.cameras + 1; ++i) system.EnableChannel(i, 1);
        // Both the mode and the user mode get the first-start layout for this camera count.
        system.GetLiveDisplay().SetMode(FirstStartLayoutMode(setup.cameras));
        system.GetLiveDisplay().SetUserMode(FirstStartLayoutMode(setup.cameras));
        for (const ServerAccount& a : setup.accounts) core.GetUserList().AddUser(a.name, a.password, a.flags);
        // Accounts are added first and then saved together once.
        core.SaveUsers();
        // A negative port turns pan/tilt/zoom off and stores port 0.
        core.m_bPtzEnable = setup.ptzPort >= 0 ? 1 : 0;
        core.m_nPtzPort = setup.ptzPort >= 0 ? setup.ptzPort : 0;
        // With an empty modem line, the modem keys are not written to the profile.
        if (!setup.modemLine.empty()) {
            core.GetProfile().WriteInt("", "ModemControl", 1);
            core.GetProfile().WriteString("", "ModemName", setup.modemLine);
        }
        core.m_bConfigFile = 1;
        // The path is written both on the core and into the profile, with ConfigFile set to 1.
        // That is how ConfigFilePath and CameraNameInConfigFile find the file later.
        core.m_strConfigFilePath = CConfigFileKeeper::DefaultPath();
        core.GetProfile().WriteString("", "ConfigFilePath", core.m_strConfigFilePath);
        core.GetProfile().WriteInt("", "ConfigFile", 1);
        // Runs last, so the file holds every channel, recorder, layout and setting made above.
        CConfigFileKeeper(core).Rewrite();
    }
    g_nChannels = savedChannels;
    return folder;
}

}  // namespace kova_test
