#pragma once
// A camera's settings blob: its enabled flag and, for an enabled camera, the blobs of its nine
// members followed by its own settings. It is stored in the configuration file and is the
// payload of the remote settings exchange, so it is outside input: Parse checks all of it,
// loading every member blob into an emptied member of its kind, before a camera takes any
// of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "server/channels/camera_members.h"

// The settings a camera keeps itself (not those of its members).
struct CameraBlobValues {
    static constexpr size_t kMaxText = 255;
    static constexpr int kMinAlarmInterval = 1;   // minutes
    static constexpr int kMaxAlarmInterval = 60;

    int enabled = 0;
    int alarmBorder = 1;
    int alarmInterval = 1;
    std::string name;
    uint32_t color = 0x33FF99;
    int alarmSound = 0;
    std::string soundFile;  // empty unless alarmSound
    int shown = 0;
};

class CameraSettingsBlob {
public:
    // Reads and checks a whole blob from the `size` bytes at `data`. Returns the bytes it
    // takes, or 0 for a blob that is cut short, holds a count or a text beyond its bounds,
    // or a member blob its member refuses. An alarm interval outside 1..60 minutes is
    // brought to the nearer end.
    int Parse(const uint8_t* data, size_t size);
    // As Parse; `inspect` then sees the members and settings of an enabled camera as loaded
    // from the blob (a scratch set, not any camera's), for checks beyond the blob's own bounds.
    int Parse(const uint8_t* data, size_t size,
              const std::function<void(CameraMembers&, const CameraBlobValues&)>& inspect);

    // After a successful Parse: the camera's own settings, and the bytes of member i (blob
    // order of CameraMembers) inside the parsed data. An enabled flag of 0 comes alone.
    const CameraBlobValues& Values() const { return values_; }
    std::span<const uint8_t> MemberBlob(int i) const { return members_[static_cast<size_t>(i)]; }

    // Writes the blob of a camera with these settings and members; returns the bytes
    // written, or 0 when they do not fit `capacity` (or a text is too long to be read back).
    static int Write(uint8_t* data, size_t capacity, const CameraBlobValues& values, CameraMembers& members);

private:
    CameraBlobValues values_;
    std::array<std::span<const uint8_t>, CameraMembers::kCount> members_{};
};
