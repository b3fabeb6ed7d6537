#pragma once
// The compressor choice of the programs that write video: the user picks one of the AVI
// encoders of the installed libavcodec with a quality and a key-frame interval. The last
// confirmed choice is kept in the program's profile and offered first next time.
#include "platform/video/video_compressor.h"

namespace plat {

class Profile;
class Wnd;

// Where the choice is kept in the profile.
inline constexpr const char* kCompressorSection = "Video Compression";

// The last confirmed choice; Motion JPEG at quality 7500 with a key frame every 15 frames
// when there is none, or when the stored encoder is no longer installed. Out-of-range
// numbers are brought into range.
VideoCompressor LastCompressorChoice(const Profile& profile);
bool SaveCompressorChoice(Profile& profile, const VideoCompressor& choice);

// Shows the choice, starting at the last one (the modal hook may answer instead). True with
// `choice` set, and kept in the profile, when the user confirmed an installed encoder.
bool ChooseCompressor(Wnd* owner, Profile& profile, VideoCompressor& choice);

}  // namespace plat
