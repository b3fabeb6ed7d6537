#pragma once
// The server's top-level object: the channel set, the job queue and the user list, the
// program-wide settings in the profile and in the settings blob (what the server's
// configuration file, "*.zlc", holds; the server keeps the file, see CConfigFileKeeper), the
// core tick that the 1 ms timer thread drives, and the restart schedule.
//
// Threads: Process runs on the core tick thread; everything else on the user-interface
// thread. The core holds no lock of its own: the parts it calls guard what they share, and
// the two switches the tick reads (remote control, modem answering) are atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/periodic_timer.h"
#include "platform/base/tick.h"
#include "platform/profile/profile.h"
#include "server/display/dvr_system.h"
#include "lib/persistence/persistent.h"
#include "lib/models/user_list.h"
#include "lib/alerts/alert_job_queue.h"
#include "server/net/web_view_flags.h"
#include "server/serial/ptz_controller.h"
#include "server/mail/ip_announce_settings.h"
#include "server/core/core_services.h"
#include "server/core/core_settings.h"

class CCaptureCardSet;

class CDvrCore : public CPersistent {
public:
    static constexpr size_t kMaxConfigBytes = core_settings::kMaxConfigBytes;
    static constexpr size_t kMaxCoreString = core_settings::kMaxCoreString;
    static constexpr size_t kMaxAdminPassword = 128;
    static constexpr const char* kMagic = core_settings::kMagic;
    static constexpr int kAdminPasswordKey = core_settings::kAdminPasswordKey;
    static constexpr int kProtectedOperations = core_settings::kProtectedOperations;
    static constexpr int kRestartWindowSeconds = 30;
    static constexpr int kTickThrottleMs = 20;

    // Operations that ask for the administrator password while their flag is set.
    enum ProtectedOperation {
        kProtectExit = 0,
        kProtectDisplaySetup = 1,
        kProtectRecordSetup = 2,
        kProtectLayout = 3,
        kProtectPtz = 4,
        kProtectChannelMenu = 5,
        kProtectMinimise = 6,
        kProtectViewer = 7,
    };

    // `buffer` is the back buffer the channel set draws into (the display lock); `captureSet`
    // may be null (the monitoring client's core has none). The profile is the program's (the
    // server's key: the program's file name, see ServerProfileKey).
    CDvrCore(CCaptureCardSet* captureSet, plat::BackBuffer& buffer, const std::string& profileKey);
    // Stops the installed services, then the job queue before the channel set and its
    // cameras go.
    ~CDvrCore() override;

    // What the program adds (see ICoreServices); installed once, before the core tick
    // starts and before the settings are loaded. The core owns them and stops them first.
    // A core without services listens on no port, answers no modem and announces nothing.
    void InstallServices(std::unique_ptr<ICoreServices> services);
    ICoreServices* Services() const { return m_pServices.get(); }
    CDvrCore(const CDvrCore&) = delete;
    CDvrCore& operator=(const CDvrCore&) = delete;

    // The settings blob, exactly `size` bytes of it. Load refuses (returns 0, changes
    // nothing, logs why) a blob without the magic, one that ends before its last field, or
    // one with a core string over 255 bytes; values outside their ranges are brought into
    // them.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    // The core tick; at most one run per more than 20 ms. Returns 1.
    int Process(int tick) override;
    // Milliseconds after `tick` (the last Process tick) in which Process certainly does
    // nothing; 0 when it may run at the next tick. Core tick thread only.
    int QuietMs(int tick) const;
    // One call of the 1 ms timer: Process at the current tick, then let `timer` sleep
    // through the ticks that could not run.
    void TimerTick(plat::PeriodicTimer& timer);
    int Start() override { return NothingToDo(); }
    int Stop() override { return NothingToDo(); }
    int Reset() override { return NothingToDo(); }

    // Starts the job queue's worker and gives cameras 0-15 the queue. Returns 1.
    int StartCore();

    // The profile's program settings; the configuration file's flag and path as the profile
    // names them (the flag set only when a file is there), which the installed services then
    // settle (see ICoreServices::OnProfileLoaded).
    void LoadRegistrySettings();
    void LoadServerSettings();
    void SaveRegistrySettings();
    // The accounts into the profile ("UserNumber", "User%d" with the password protected);
    // sections of accounts that are gone are removed.
    void SaveUsers();

    // Loads a settings blob as Load does; on a refusal `reason` says why (a text that
    // completes "Configuration file refused: ..."), and `damaged` (when given) gets the
    // cameras whose settings could not be read and stay as they were (see ParseConfigFile).
    int LoadBlob(const uint8_t* data, size_t size, std::string& reason, std::vector<int>* damaged = nullptr);
    // Why the last Save wrote nothing; empty after one that wrote.
    const std::string& GetSaveFailure() const { return m_strSaveFailure; }
    // Every channel on and shown, the layout by the channel count, as on a first start.
    void ApplyFirstStartLayout();

    // True when the restart schedule says to restart now (`now` in seconds since 1970).
    // Restarting is the server program's business, not the core's: only it asks.
    bool IsRestartDue(int64_t now) const;

    void OnMouseEvent(int event, int x, int y) { m_system.OnMouseEvent(event, x, y); }
    CDvrSystem& GetDvrSystem() { return m_system; }
    CUserList& GetUserList() { return m_userList; }
    CAlertJobQueue& GetJobQueue() { return m_jobQueue; }
    // The announcement service's settings as the configuration file keeps them (the mailbox
    // password in the clear here, protected in the file).
    struct IpAnnounceSettings {
        std::string mailboxServer, smtpServer, mailAddress, mailboxUser, mailboxPassword;
        int interval = 60;
    };
    IpAnnounceSettings GetIpAnnounceSettings() const;
    // The installed services then run the announcements on the new settings while the flag
    // is on (see ICoreServices::OnAnnounceChanged).
    void SetIpAnnounceSettings(const IpAnnounceSettings& settings);
    // The whole settings with the password's stored form, for the announcement service.
    const ::IpAnnounceSettings& GetIpAnnounceFileSettings() const { return m_ipAnnounceSettings; }
    plat::Profile& GetProfile() { return m_profile; }
    // The one pan/tilt/zoom sender of the server, shared by the main window's pad and the
    // command server, so their commands never overlap on a port. Any thread; never waits:
    // the command is queued for the sender's worker (see CPtzController::SendCommand).
    int SendPtzCommand(int protocol, int portIndex, int code, int speed) {
        return m_ptz.SendCommand(protocol, portIndex, code, speed);
    }
    CPtzController& GetPtzController() { return m_ptz; }
    // Core tick runs so far (not the calls the throttle skipped).
    int GetTickRuns() const { return m_nTickRuns.load(); }

    // The administrator password, at most 128 bytes (false, changing nothing, when longer).
    bool SetAdminPassword(const std::string& password);
    // True when `entry` is the administrator password (never when the stored one was lost).
    bool CheckAdminPassword(const std::string& entry) const;
    // The stored password could not be turned back (key lost, file from another user): every
    // protected operation stays refused until a new password is set, and the stored form is
    // written back unchanged meanwhile.
    bool IsAdminPasswordLost() const { return m_bAdminPasswordLost; }
    // The password to compare an entry with; when the stored one was lost, a text no entry
    // can hold (it has a NUL byte), so nothing matches.
    std::string GetAdminPassword() const;
    bool IsOperationProtected(int operation) const;

    // Settings that subsystems 2 and 3 read and write directly.
    int m_nZoomDlgPosX = 0;
    int m_nZoomDlgPosY = 0;
    CWebViewFlags m_bWebCamera;
    int m_bAutorun = 1;
    int m_bWatchDog = 0;
    std::atomic<int> m_bRemoteControl{1};  // read by every core tick
    std::atomic<int> m_bModemControl{0};   // likewise
    std::string m_strModemName;
    int m_bAdminPassword = 0;
    std::array<int, kProtectedOperations> m_bProtected{};
    int m_bPtzEnable = 0;
    int m_nPtzPort = 0;
    int m_nPtzProtocol = 0;
    int m_nPtzSpeed = 3;
    std::array<int, 4> m_nPtzPortProtocol{};
    int m_nPtzSelectedPort = 0;
    int m_bAutoReBoot = 0;
    int m_bPerHour = 1;
    int m_bPerDay = 0;
    int m_bPerWeek = 0;
    int m_nPerHour = 6;
    int m_dwMixStartTime = 0;
    int m_bConfigFile = 0;
    std::string m_strConfigFilePath;
    int m_bIpAnnounce = 0;
    int m_bPublicAddress = 0;
    std::string m_strPublicAddress;

private:
    void ApplyFileValues(const CoreFileValues& v);
    void LoadUsers();
    // What every program reads from the profile: positions, web cameras, restart base, accounts.
    void LoadSharedSettings();

    plat::Profile m_profile;
    std::string m_strAdminPassword;   // in clear in memory
    bool m_bAdminPasswordLost = false;  // stored form could not be turned back: matches nothing
    // The stored form as the file held it, until a new password is set: written back as it was
    // when it cannot be turned back or when its clear text is too long to be protected (an
    // older file's), so that neither locks every later save.
    std::string m_strAdminPasswordStored;
    std::string m_strSaveFailure;           // why the last Save wrote nothing
    int64_t m_nCreatedAt;               // the restart waits for 30 s of uptime
    bool m_bTickStarted = false;        // core tick thread only
    plat::Tick m_nLastRun = 0;          // core tick thread only
    std::atomic<int> m_nTickRuns{0};

    CPtzController m_ptz;  // its worker touches nothing else of the core

    // Destroyed in reverse: user list, job queue, then the channel set (stops the cameras).
    CDvrSystem m_system;
    CAlertJobQueue m_jobQueue;
    CUserList m_userList;
    // The server's announcement service runs on a copy (see ICoreServices::OnAnnounceChanged).
    ::IpAnnounceSettings m_ipAnnounceSettings;
    // Stopped and destroyed first: they serve the channel set, the accounts and the settings.
    std::unique_ptr<ICoreServices> m_pServices;
};

// Layout mode of a first start for `channels` capture channels: four cells up to 4, eight up
// to 8, thirteen up to 12, else sixteen.
int FirstStartLayoutMode(int channels);

// The profile key of the server: the program's file name.
std::string ServerProfileKey();
