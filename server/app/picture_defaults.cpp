/*
 * Fills the four per-channel picture arrays from the profile, falling back to each section's
 * default for any channel the profile does not set.
 */
#include "server/app/picture_defaults.h"

#include <algorithm>
#include <string>

#include "platform/profile/profile.h"

void PictureDefaults::Load(const plat::Profile& profile) {
    struct Value {
        const char* section;
        int fallback;
        std::array<int, kChannels>* out;
    };
    const Value values[] = {{"Contrast", 160, &contrast},
                            {"Brightness", 127, &brightness},
                            {"Hue", 127, &hue},
                            {"Saturation", 127, &saturation}};
    for (const Value& v : values) {
        for (int c = 0; c < kChannels; ++c) {
            // Hue of channel 3 is read as key "Hue3" in section "Hue"; a stored 300 becomes 255
            // and -5 becomes 0.
            const int level = profile.GetInt(v.section, std::string(v.section) + std::to_string(c), v.fallback);
            (*v.out)[c] = std::clamp(level, 0, 255);
        }
    }
}
