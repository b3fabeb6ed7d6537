#include "video_link.h"

#include <cstring>

#include "camera_channel.h"

namespace okarin {

using video_protocol::ReplyGatherer;

VideoLink::VideoLink(CCameraChannel& channel, LinkMaker& maker) : RequestLink(channel, maker) {
    codec_.SetKeyInterval(32);
    codec_.SetQuality(50);
}

VideoLink::~VideoLink() = default;

void VideoLink::SendRequest(bool force) {
    if (!force && !mayRequest()) return;
    const ConnectionProfile& profile = channel_.current();
    uint8_t request[video_protocol::kRequestBytes];
    // Names and passwords are cut to their 31-byte fields here, at a character boundary.
    video_protocol::WriteRequest(request, profile.Name, profile.Password, profile.CameraIndex);
    if (!SendOnce(request, sizeof request, force)) return;
    asked_ = profile.CameraIndex;
    gatherer_.emplace(asked_);
    skipTrail_ = 0;
    refusedPending_ = false;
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
                AllowNext();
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
            Drop("video", gatherer_->Error());
            gatherer_.reset();
            return;
        case ReplyGatherer::State::Refused: {
            // The refusal's own bytes (N must be 0 there) and its trailer are counted.
            const int32_t n = gatherer_->Head().length;
            if (n != 0) {
                Drop("video", "a refusal that carries data");
                gatherer_.reset();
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
        if (codec_.Decode(&head.header, 50, channel_.GetFrame(), frame.data(), static_cast<int>(frame.size()),
                          channel_.GetFrame()))
            // A key frame replaces the whole picture whatever its map says.
            channel_.PictureChanged(head.header.keyFrame == 1 ? nullptr : head.header.blockMap);
        channel_.OnVideoFrame(head.name, head.alarmFlag, head.time);
    } else {
        channel_.OnVideoNoFrame(head.channel);
    }
    channel_.OnVideoReplyDone();
    AllowNext();
}

}  // namespace okarin
