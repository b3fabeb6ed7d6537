/*
 * Moves the viewer's settings between a profile section and the settings object: Load clamps the
 * two picture values to 0-255, and Save writes the four keys.
 */
#include "viewer/window/viewer_settings.h"

#include <algorithm>

#include "platform/profile/profile.h"

void ViewerSettings::Load(const plat::Profile& profile) {
    autoSave = profile.GetInt(kSection, "AutoSave", 1);
    speed = profile.GetInt(kSection, "Speed", 4);
    brightness = std::clamp(profile.GetInt(kSection, "Bright", 128), 0, 255);
    contrast = std::clamp(profile.GetInt(kSection, "Contrast", 128), 0, 255);
}

bool ViewerSettings::Save(plat::Profile& profile) const {
    bool ok = profile.WriteInt(kSection, "AutoSave", autoSave);
    // Each write is called before `&& ok`, so one failed write does not skip the ones after it.
    ok = profile.WriteInt(kSection, "Bright", brightness) && ok;
    ok = profile.WriteInt(kSection, "Contrast", contrast) && ok;
    return profile.WriteInt(kSection, "Speed", 1) && ok;
}
