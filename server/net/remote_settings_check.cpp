/*
 * Validates a camera settings blob from the network by parsing it into scratch members. The parse
 * callback copies out the recording folders and voice clip paths, runs the setup screen rules on a
 * copy of the values and, when asked, writes the clamped blob into `tidied`. After the parse the
 * checks run in a fixed order: a whole read, the exact size, an early accept for a disabled
 * camera, rule refusals, the write-back, the name, then the file-system checks.
 */
#include "server/net/remote_settings_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/base/text.h"
#include "server/channels/camera.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_settings_rules.h"

namespace {

// True only for an absolute path whose stat succeeds and whose file type equals `kind` (S_IFDIR
// for a folder, for example); an empty or relative path is false without touching the disk.
bool IsKind(const std::string& path, mode_t kind) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

bool CheckRemoteCameraBlob(const uint8_t* blob, size_t size, std::string* reason, const CameraNameRule* names,
                           std::vector<uint8_t>* tidied) {
    std::vector<std::string> folders;
    std::vector<std::string> clips;
    std::string refused;
    // Starts as a copy of the input, so a disabled camera whose values the rules refused still
    // comes back as sent.
    if (tidied) tidied->assign(blob, blob + size);
    CameraSettingsBlob parsed;
    const int used = parsed.Parse(blob, size, [&](CameraMembers& members, const CameraBlobValues& values) {
        folders = members.recorder.GetSettings().folders;
        for (const VoiceEntry& e : members.voiceCallJob.GetSettings().entries) clips.push_back(e.clipPath);
        CameraBlobValues screened = values;
        if (!ApplySetupScreenRules(members, screened, &refused) || !tidied) return;
        tidied->assign(size + 4096, 0);  // a clamp never lengthens a text; room for any re-packing
        const int written = CameraSettingsBlob::Write(tidied->data(), tidied->size(), screened, members);
        // A negative write count leaves `tidied` empty, which an enabled camera is refused for
        // below.
        tidied->resize(static_cast<size_t>(std::max(written, 0)));
    });
    if (used <= 0) {
        *reason = "the settings cannot be read";
        return false;
    }
    // A parse that uses 900 of 1000 bytes, for example, is refused with both counts in the reason.
    if (static_cast<size_t>(used) != size) {
        *reason = "the settings take " + std::to_string(used) + " of the " + std::to_string(size) + " bytes sent";
        return false;
    }
    const CameraBlobValues& v = parsed.Values();
    // A disabled camera is accepted without the rule, name or file checks.
    if (v.enabled == 0) return true;
    if (!refused.empty()) {
        *reason = refused;
        return false;
    }
    if (tidied && tidied->empty()) {
        *reason = "the settings cannot be written back";
        return false;
    }
    // Two cameras of one name would write one day file, their frames interleaved.
    if (names && !IsAcceptableCameraName(v.name, names->current, names->others)) {
        *reason = "the camera name is not a plain name, is empty or is another camera's";
        return false;
    }
    // This runs even after IsAcceptableCameraName has passed, and it is the only name check when
    // no names are given.
    if (!IsPlainCameraName(v.name)) {
        *reason = "the camera name is not a plain name";
        return false;
    }
    for (const std::string& f : folders)
        if (!IsKind(f, S_IFDIR)) {
            *reason = "the recording folder " + plat::ReplaceControlBytes(f, '?') + " is not an existing folder";
            return false;
        }
    if (v.alarmSound != 0 && !IsKind(v.soundFile, S_IFREG)) {
        *reason = "the alarm sound " + plat::ReplaceControlBytes(v.soundFile, '?') + " is not an existing file";
        return false;
    }
    for (const std::string& c : clips)
        if (!IsKind(c, S_IFREG)) {
            *reason = "the voice clip " + plat::ReplaceControlBytes(c, '?') + " is not an existing file";
            return false;
        }
    return true;
}
