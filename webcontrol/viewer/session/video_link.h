#pragma once
// The TCP 912 connection of one channel: asks for one picture at a time and hands each
// checked reply to its channel. The link only gathers; the wire-format library checks the
// reply; the channel acts on it. A reply that fails the checks ends the connection, and the
// channel's reply time-out builds a new one.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/codec/block_frame_codec.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "request_link.h"

namespace okarin {

class VideoLink : public RequestLink {
public:
    VideoLink(CCameraChannel& channel, LinkMaker& maker);
    ~VideoLink() override;

    // Starts connecting to `address`, TCP 912.
    bool Start(const std::string& address) { return StartOn(address, 912); }
    // Sends the request of the channel's current profile when the previous reply is
    // complete (or `force`).
    void SendRequest(bool force);

    void OnLinkData(const uint8_t* data, size_t size) override;
    // Noticed by the channel's reply time-out, which builds a new connection.
    void OnLinkClosed() override { connected_ = false; }

private:
    void OnConnected() override { SendRequest(true); }
    // One reply is complete: act on it and allow the next request.
    void Finish(const video_protocol::ReplyGatherer& gatherer);

    std::optional<video_protocol::ReplyGatherer> gatherer_;
    size_t skipTrail_ = 0;  // trailing bytes of a refused reply still to come
    bool refusedPending_ = false;
    int32_t asked_ = 0;
    CBlockFrameCodec codec_;
};

}  // namespace okarin
