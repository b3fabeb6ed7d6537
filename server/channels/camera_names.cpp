/*
 * Checks a camera's proposed name and gathers the names it is checked against. A name is refused
 * when it is empty, longer than 255 bytes, not UTF-8 or not a single file-name component, or when
 * its cleaned day-file form equals the cleaned form of any other camera's name.
 */
#include "server/channels/camera_names.h"

#include <algorithm>

#include "lib/dayfiles/day_file_name.h"
#include "platform/base/utf8.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"

bool IsPlainCameraName(const std::string& name) { return dayfile::IsSingleNameComponent(name) && plat::IsUtf8(name); }

bool IsAcceptableCameraName(const std::string& name, const std::string& current, const std::vector<std::string>& others) {
    // The current name passes without any check, even one that breaks the rules below or clashes
    // with another camera's cleaned name.
    if (name == current) return true;
    if (name.empty() || name.size() > 255 || !IsPlainCameraName(name)) return false;
    const std::string files = dayfile::CleanCameraName(name);
    return std::none_of(others.begin(), others.end(),
                        [&](const std::string& other) { return dayfile::CleanCameraName(other) == files; });
}

std::vector<std::string> OtherCameraNames(const CChannelBank& bank, int channel) {
    std::vector<std::string> names;
    // Walks all eighteen cameras, the title and playback cameras included, and skips only
    // `channel`.
    for (int i = 0; i < CChannelBank::kCameras; ++i)
        if (i != channel)
            if (const CCamera* camera = bank.GetCamera(i)) names.push_back(camera->GetName());
    return names;
}
