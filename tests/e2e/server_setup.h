#pragma once
// The settings a whole-program test gives the server before it starts: which cameras record
// and how, and the accounts. Written with the server's own code into the program's profile
// and configuration file, as the setup screens would leave them.
#include <functional>
#include <string>
#include <vector>

#include "lib/alerts/mail_alert_job.h"
#include "monitor/site_settings.h"
#include "server_program.h"

namespace kova_test {

enum class Recording { kOff, kContinuous, kOnMotion };

struct ServerAccount {
    std::string name;
    std::string password;
    int flags = 0;  // UserAccount rights
};

// A camera whose motion alarm tells a notice receiver and mails its picture. It watches the
// middle of the picture, clear of the captions whose clock changes every second.
struct MotionAlarm {
    int camera = -1;  // none
    std::string noticeHost;
    MailAlertSettings mail;
};

struct ServerSetup {
    int cameras = 4;  // cameras the program will find (two per simulated device)
    // How camera 0, 1, ... records; cameras past the list do not. On motion, a camera
    // watches the same cells as the alarm's and keeps its files in a folder of its own
    // (MotionFolder), so the continuous cameras' folder holds only theirs.
    std::vector<Recording> recording;
    int frameRate = 2;
    std::vector<ServerAccount> accounts;
    MotionAlarm alarm;
    int ptzPort = -1;  // pan/tilt/zoom on, sending on this serial port index (0 to 3); -1: off
    // The modem of the modem list ($KOVA_MODEM_LIST) the server answers calls on; empty: none.
    std::string modemLine;
};

// Where the cameras that record on motion keep their files.
std::string MotionFolder(const ServerProgram& server);

// Writes the profile and the configuration file `server` reads at start, and makes the
// recording folder; returns that folder ("<data folder>/recordings").
std::string WriteServerSetup(const ServerProgram& server, const ServerSetup& setup);

// The configuration file the server's profile names.
std::string ConfigFilePath(const ServerProgram& server);

// The name the server's configuration file gives camera `camera` of `cameras`, read with
// the server's own code; empty when the file cannot be read.
std::string CameraNameInConfigFile(const ServerProgram& server, int cameras, int camera);

// Runs `write` with the folders of `program` (its profile's and data folder) as this process's
// own, so that what it writes with our code lands where the program looks for it.
void InProgramFolders(const ServerProgram& program, const std::function<void()>& write);

// Writes the monitoring client's site into the profile of `client` (a ServerProgram of the
// client program); false when it could not be written.
bool WriteSiteSetup(const ServerProgram& client, const SiteSettings& site);

}  // namespace kova_test
