#pragma once
// The viewer's settings from its profile, shared by the application object and the main
// window, and what the command line asked to open. Qt-free.
#include <string>

namespace plat {
class Profile;
}

struct ViewerSettings {
    static constexpr const char* kProfileKey = "KOVAViewer";
    static constexpr const char* kSection = "QDViewer";

    int autoSave = 1;      // nonzero: the window writes the settings back when it ends
    int brightness = 128;  // 0-255, the brightness slider
    int contrast = 128;    // 0-255, the contrast slider
    int speed = 4;         // read and written, never used: playback starts at the top speed
    bool openFile = false;
    std::string fileToOpen;

    // Reads "AutoSave", "Speed", "Bright" and "Contrast" of section "QDViewer"; brightness
    // and contrast are held to 0-255.
    void Load(const plat::Profile& profile);
    // Writes them back ("Speed" as 1); false when the profile could not be written.
    bool Save(plat::Profile& profile) const;
};
