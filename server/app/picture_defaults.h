#pragma once
// The picture values of the sixteen capture channels that the main window applies after the
// capture devices open, and that the setup pages read and change.
#include <array>

namespace plat {
class Profile;
}

struct PictureDefaults {
    static constexpr int kChannels = 16;
    std::array<int, kChannels> contrast{};
    std::array<int, kChannels> brightness{};
    std::array<int, kChannels> hue{};
    std::array<int, kChannels> saturation{};

    // Sections "Contrast", "Brightness", "Hue", "Saturation", values "<Section><channel>";
    // defaults 160, 127, 127, 127. Values are held to 0..255.
    void Load(const plat::Profile& profile);
};
