#include "audio_link.h"

#include "camera_channel.h"
#include "platform/base/ports.h"
#include "viewer_log.h"

namespace okarin {

AudioLink::AudioLink(CCameraChannel& channel, LinkMaker& maker) : channel_(channel), maker_(maker) {}

AudioLink::~AudioLink() = default;

bool AudioLink::Start(const std::string& address) {
    link_ = maker_.MakeLink(this);
    if (!link_) return false;
    if (!link_->Connect(address, plat::PortNumber(914))) {
        link_.reset();
        return false;
    }
    return true;
}

void AudioLink::SendRequest(bool force) {
    if (!force && !mayRequest_) return;
    if (!link_ || !connected_) return;
    const auto request = audio_protocol::BuildRequest();
    reply_ = audio_protocol::ReplyGatherer();
    link_->Send(request.data(), request.size());
    mayRequest_ = false;
}

void AudioLink::OnLinkConnected(int error) {
    if (error != 0) {
        link_.reset();
        return;
    }
    connected_ = true;
    SendRequest(true);
}

void AudioLink::OnLinkClosed() {
    if (link_) link_->Close();
    link_.reset();
    connected_ = false;
}

void AudioLink::OnLinkData(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && link_) {
        size_t used = 0;
        const auto state = reply_.Add(data + at, size - at, &used);
        at += used;
        if (state == audio_protocol::ReplyGatherer::State::NeedMore) continue;
        if (state != audio_protocol::ReplyGatherer::State::Complete) {
            ViewerLog("Channel " + std::to_string(channel_.index() + 1) + ": audio reply refused: " + reply_.Error());
            link_->Close();
            link_.reset();
            connected_ = false;
            mayRequest_ = false;
            return;
        }
        // A reply with more sound than one play buffer holds keeps its newest blocks.
        const auto gsm = reply_.Gsm();
        channel_.OnAudioData(gsm.data(), gsm.size());
        reply_ = audio_protocol::ReplyGatherer();
        mayRequest_ = true;
    }
}

}  // namespace okarin
