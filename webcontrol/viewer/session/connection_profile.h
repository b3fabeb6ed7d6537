#pragma once
// One way a channel reaches a camera: the server, the account and the camera asked for.
// The field names are those of the stored values.
#include <string>

namespace okarin {

struct ConnectionProfile {
    std::string CameraName;
    std::string RemoteIPAddr;
    std::string Name;
    std::string Password;
    int CameraIndex = 0;
    int Audio = 0;
    int Alarm = 0;
};

// The servers' default guest account, tried when no account is known for the server.
inline constexpr const char* kGuestName = "LOOKONLY";
// The channel a viewer asks for to see the server's playback.
inline constexpr int kPlaybackCameraIndex = 17;

}  // namespace okarin
