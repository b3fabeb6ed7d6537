/*
 * Loads, stores and asks for the video compressor choice kept in the profile's compression
 * section. ChooseCompressor starts from LastCompressorChoice. It takes the answer from the modal
 * hook when the hook gives one, and from CompressorChoiceDialog otherwise. It then checks and
 * clamps that answer and stores it with SaveCompressorChoice.
 */
#include "platform/video/choice/compressor_choice.h"

#include <algorithm>

#include "platform/profile/profile.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"
#include "platform/video/choice/compressor_choice_dialog.h"

namespace plat {

VideoCompressor LastCompressorChoice(const Profile& profile) {
    VideoCompressor c;
    const std::string encoder = profile.GetString(kCompressorSection, "Encoder", c.encoder);
    // A stored encoder that is no longer in the list gives way to the default one instead of being
    // offered.
    if (FindAviVideoEncoder(encoder)) c.encoder = encoder;
    c.quality = std::clamp(profile.GetInt(kCompressorSection, "Quality", c.quality), 0, kMaxVideoQuality);
    c.keyFrameInterval =
        std::clamp(profile.GetInt(kCompressorSection, "Key Frames", c.keyFrameInterval), 1, kMaxKeyFrameInterval);
    return c;
}

bool SaveCompressorChoice(Profile& profile, const VideoCompressor& choice) {
    // The writes stop at the first one that fails, so a failed encoder write leaves both numbers
    // unwritten.
    return profile.WriteString(kCompressorSection, "Encoder", choice.encoder) &&
           profile.WriteInt(kCompressorSection, "Quality", choice.quality) &&
           profile.WriteInt(kCompressorSection, "Key Frames", choice.keyFrameInterval);
}

bool ChooseCompressor(Wnd* owner, Profile& profile, VideoCompressor& choice) {
    const VideoCompressor start = LastCompressorChoice(profile);
    VideoCompressor chosen;
    ModalRequest request;
    request.kind = ModalKind::CompressorChoice;
    request.caption = "Video Compression";
    request.text = start.encoder;
    if (auto reply = AskModalHook(request)) {
        // Any hook reply other than IDOK counts as Cancel, and `choice` keeps its old value.
        if (reply->result != IDOK) return false;
        chosen.encoder = reply->encoder;
        chosen.quality = reply->quality;
        chosen.keyFrameInterval = reply->keyFrameInterval;
    } else {
        CompressorChoiceDialog dialog(start, owner ? owner->widget() : nullptr);
        if (dialog.exec() != QDialog::Accepted) return false;
        chosen = dialog.Choice();
    }
    // The answer is checked like a stored one: an encoder not in the list, the empty name
    // included, fails the choice. Numbers out of range are clamped, e.g. quality 12000 becomes
    // 10000 and a key-frame interval of 0 becomes 1.
    if (!FindAviVideoEncoder(chosen.encoder)) return false;
    chosen.quality = std::clamp(chosen.quality, 0, kMaxVideoQuality);
    chosen.keyFrameInterval = std::clamp(chosen.keyFrameInterval, 1, kMaxKeyFrameInterval);
    // The choice holds for this run even when the profile cannot keep it.
    SaveCompressorChoice(profile, chosen);
    choice = chosen;
    return true;
}

}  // namespace plat
