#include "video_link.h"

#include <cstring>

#include "camera_channel.h"
#include "platform/base/ports.h"
#include "viewer_log.h"

namespace okarin {

using video_protocol::ReplyGatherer;

VideoLink::VideoLink(CCameraChannel& channel, LinkMaker& maker) : channel_(channel), maker_(maker) {
    codec_.SetKeyInterval(32);
    codec_.SetQuality(50);
}

VideoLink::~VideoLink() = default;

bool VideoLink::Start(const std::string& address) {
    link_ = maker_.MakeLink(this);
    if (!link_) return false;
    if (!link_->Connect(address, plat::PortNumber(912))) {
        link_.reset();
        return false;
    }
    return true;
}

void VideoLink::SendRequest(bool force) {
    if (!force && !mayRequest_) return;
    if (!link_ || !connected_) return;
    const ConnectionProfile& profile = channel_.current();
    uint8_t request[video_protocol::kRequestBytes];
    // Names and passwords are cut to their 31-byte fields here, at a character boundary.
    video_protocol::WriteRequest(request, profile.Name, profile.Password, profile.CameraIndex);
    asked_ = profile.CameraIndex;
    gatherer_.emplace(asked_);
    skipTrail_ = 0;
    refusedPending_ = false;
    link_->Send(request, sizeof request);
    mayRequest_ = false;
}

void VideoLink::OnLinkConnected(int error) {
    if (error != 0) {
        link_.reset();  // the channel's reply time-out tries again
        return;
    }
    connected_ = true;
    SendRequest(true);
}

void VideoLink::OnLinkClosed() {
    // Noticed by the channel's reply time-out, which builds a new connection.
    connected_ = false;
}

void VideoLink::Drop(const std::string& why) {
    ViewerLog("Channel " + std::to_string(channel_.index() + 1) + ": video reply refused: " + why);
    gatherer_.reset();
    if (link_) link_->Close();
    link_.reset();
    connected_ = false;
    mayRequest_ = false;
}

void VideoLink::OnLinkData(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && link_) {
        if (skipTrail_ > 0) {
            const size_t n = std::min(skipTrail_, size - at);
            skipTrail_ -= n;
            at += n;
            if (skipTrail_ == 0 && refusedPending_) {
                refusedPending_ = false;
                channel_.OnVideoNoFrame(video_protocol::kRefused);
                gatherer_.reset();
                channel_.OnVideoReplyDone();
                mayRequest_ = true;
            }
            continue;
        }
        // Bytes nobody asked for are read as the next reply to the same request.
        if (!gatherer_) gatherer_.emplace(asked_);
        size_t used = 0;
        const ReplyGatherer::State state = gatherer_->Add(data + at, size - at, &used);
        at += used;
        switch (state) {
        case ReplyGatherer::State::NeedMore:
            break;
        case ReplyGatherer::State::Bad:
            Drop(gatherer_->Error());
            return;
        case ReplyGatherer::State::Refused: {
            // The refusal's own bytes (N must be 0 there) and its trailer are counted.
            const int32_t n = gatherer_->Head().length;
            if (n != 0) {
                Drop("a refusal that carries data");
                return;
            }
            skipTrail_ = video_protocol::kTrailBytes;
            refusedPending_ = true;
            break;
        }
        case ReplyGatherer::State::Complete:
            Finish(*gatherer_);
            gatherer_.reset();
            break;
        }
    }
}

void VideoLink::Finish(const ReplyGatherer& gatherer) {
    const video_protocol::ReplyHead& head = gatherer.Head();
    if (head.imageFlag != 0) {
        const std::vector<uint8_t>& frame = gatherer.Frame();
        // A frame that does not decode leaves the last picture; the reply still counts.
        codec_.Decode(&head.header, 50, channel_.GetFrame(), frame.data(), static_cast<int>(frame.size()),
                      channel_.GetFrame());
        channel_.OnVideoFrame(head.name, head.alarmFlag, head.time);
    } else {
        channel_.OnVideoNoFrame(head.channel);
    }
    channel_.OnVideoReplyDone();
    mayRequest_ = true;
}

}  // namespace okarin
