#pragma once
// The TCP 912 connection of one channel: asks for one picture at a time and hands each
// checked reply to its channel. The link only gathers; the wire-format library checks the
// reply; the channel acts on it. A reply that fails the checks ends the connection, and the
// channel's reply time-out builds a new one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "link.h"

namespace okarin {

class CCameraChannel;

class VideoLink : public LinkEvents {
public:
    VideoLink(CCameraChannel& channel, LinkMaker& maker);
    ~VideoLink() override;

    // Starts connecting to `address`, TCP 912 (shifted as every port of the system is).
    bool Start(const std::string& address);
    // Sends the request of the channel's current profile when the previous reply is
    // complete (or `force`).
    void SendRequest(bool force);

    bool connected() const { return connected_; }
    bool mayRequest() const { return mayRequest_; }
    bool closed() const { return link_ == nullptr; }

    void OnLinkConnected(int error) override;
    void OnLinkData(const uint8_t* data, size_t size) override;
    void OnLinkClosed() override;

private:
    // One reply is complete (or refused): act on it and allow the next request.
    void Finish(const video_protocol::ReplyGatherer& gatherer);
    void Drop(const std::string& why);

    CCameraChannel& channel_;
    LinkMaker& maker_;
    std::unique_ptr<Link> link_;
    std::optional<video_protocol::ReplyGatherer> gatherer_;
    size_t skipTrail_ = 0;  // trailing bytes of a refused reply still to come
    bool refusedPending_ = false;
    int32_t asked_ = 0;
    bool connected_ = false;
    bool mayRequest_ = false;
    CBlockFrameCodec codec_;
};

}  // namespace okarin
