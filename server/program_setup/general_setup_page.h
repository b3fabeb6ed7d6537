#pragma once
// The general page of the program setup sheet: autorun, watchdog, the administrator password
// and the operations it guards, the configuration file, full screen at start, the
// pan/tilt/zoom switch and port protocols, and the automatic restart schedule. It edits no
// copy: OK writes straight into the core, the profile and the autostart entry.
#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/property_sheet.h"

class CDvrCore;

class CGeneralSetupPage : public plat::PropertyPage {
public:
    // Name of the autostart entry that starts the server with the session.
    static constexpr const char* kAutostartName = "VISK3";
    // The eight protection checks, in the order of the core's protected operations.
    static constexpr std::array<int, 8> kProtectionChecks = {1088, 1091, 1094, 1089, 1092, 1093, 2000, 2002};

    CGeneralSetupPage();

    void SetCore(CDvrCore* core) { core_ = core; }

    bool OnInitDialog() override;
    void DoDataExchange(plat::DataExchange& dx) override;
    bool OnCommand(int id) override;
    // Refuses to let go while the password and its confirmation disagree.
    bool OnKillActive() override;
    void OnOK() override;

private:
    bool AnyProtection() const;
    void EnableRestartControls();
    void EnablePasswordFields();
    void SetProtections(int value);
    int SelectedHours() const;

    CDvrCore* core_ = nullptr;
    int autorun_ = 0;
    std::string password_;
    std::string confirmation_;
    int configFile_ = 0;
    std::string configPath_;
    int fullScreen_ = 0;
    std::array<int, 8> protections_{};
    int watchdog_ = 0;
    int autoRestart_ = 0;
    int ptz_ = 0;
    std::array<int, 4> portProtocols_{-1, -1, -1, -1};
    int perHour_ = 0;
    int perDay_ = 0;
    int perWeek_ = 0;
    int hours_ = 0;
    int64_t startTime_ = 0;
};
