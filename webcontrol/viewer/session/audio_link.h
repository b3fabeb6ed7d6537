#pragma once
// The TCP 914 connection of one channel: asks for the sound gathered since the last
// request, one request at a time, and hands each checked reply's GSM data to its channel.
// A reply that fails the checks ends the connection; the channel's 6 s silence limit builds
// a new one.
#include <cstdint>
#include <memory>
#include <string>

#include "lib/protocol/audio_protocol.h"
#include "link.h"

namespace okarin {

class CCameraChannel;

class AudioLink : public LinkEvents {
public:
    AudioLink(CCameraChannel& channel, LinkMaker& maker);
    ~AudioLink() override;

    bool Start(const std::string& address);
    void SendRequest(bool force);

    bool connected() const { return connected_; }
    bool mayRequest() const { return mayRequest_; }
    bool closed() const { return link_ == nullptr; }

    void OnLinkConnected(int error) override;
    void OnLinkData(const uint8_t* data, size_t size) override;
    void OnLinkClosed() override;

private:
    CCameraChannel& channel_;
    LinkMaker& maker_;
    std::unique_ptr<Link> link_;
    audio_protocol::ReplyGatherer reply_;
    bool connected_ = false;
    bool mayRequest_ = false;
};

}  // namespace okarin
