/*
 * Answers the video server's questions from the user list, the channel bank and the web-view
 * flags. Each index is mapped through SlotOf: the playback request index reads the bank's playback
 * channel, while capture indices are slots themselves. The playback picture is shared from the
 * bank, and capture pictures come from the shared-picture cache.
 */
#include "server/net/remote_video_source.h"

#include "lib/models/user_list.h"
#include "server/channels/channel_count.h"
#include "server/channels/channel_bank.h"
#include "lib/protocol/video_protocol.h"

CRemoteVideoSource::CRemoteVideoSource(const CChannelBank& bank, const CUserList& users,
                                       const CWebViewFlags& webCamera)
    : bank_(bank), users_(users), webCamera_(webCamera) {}

bool CRemoteVideoSource::MayView(const std::string& name, const std::string& password) const {
    return users_.CheckLogin(name, password) != 0 && users_.CanView(name) != 0;
}

bool CRemoteVideoSource::IsGuest(const std::string& name) const {
    // An account never matches an empty password; the guest matches any.
    return users_.CheckLogin(name, std::string()) != 0;
}

LoginCheck CRemoteVideoSource::CheckView(const std::string& name, const std::string& password) const {
    return CheckAccountLogin(users_, name, password, users_.CanView(name) != 0);
}

int CRemoteVideoSource::SlotOf(int index) const {
    // Only the playback request index is remapped; any other index comes back unchanged, so
    // callers check the range first, as IsServed does.
    return index == video_protocol::kPlaybackRequest ? bank_.PlaybackChannel() : index;
}

bool CRemoteVideoSource::IsServed(int index) const {
    // The range check comes first because the web-view flag below is looked up by request index
    // rather than by slot, which gives playback a flag of its own.
    const bool known = index == video_protocol::kPlaybackRequest || (index >= 0 && index < g_nChannels);
    if (!known) return false;
    const CCamera* camera = bank_.GetCamera(SlotOf(index));
    return camera && camera->IsEnabled() && webCamera_[static_cast<size_t>(index)] != 0;
}

std::string CRemoteVideoSource::ChannelName(int index) const {
    const CCamera* camera = bank_.GetCamera(SlotOf(index));
    return camera ? camera->GetName() : std::string();
}

bool CRemoteVideoSource::IsAlarmActive(int index, int tick) const {
    const CCamera* camera = bank_.GetCamera(SlotOf(index));
    return camera && camera->IsAlarmActive(tick);
}

std::shared_ptr<const uint8_t> CRemoteVideoSource::PlaybackPicture(plat::SYSTEMTIME* time) const {
    return bank_.SharePlaybackSlot(time);
}

std::shared_ptr<const CSharedPictures::Picture> CRemoteVideoSource::SharedPicture(int index,
                                                                               plat::SYSTEMTIME* time) const {
    *time = plat::GetLocalTime();
    // Indices outside the cache's channel count, such as the playback index 17, get null here.
    if (index < 0 || index >= CSharedPictures::kChannels) return nullptr;
    const CCamera* camera = bank_.GetCamera(index);
    return camera ? pictures_.Current(index, *camera) : nullptr;
}
