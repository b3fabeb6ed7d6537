#pragma once
// The TCP 914 connection of one channel: asks for the sound gathered since the last
// request, one request at a time, and hands each checked reply's GSM data to its channel.
// A reply that fails the checks ends the connection; the channel's 6 s silence limit builds
// a new one.
#include <cstdint>
#include <string>

#include "lib/protocol/audio_protocol.h"
#include "request_link.h"

namespace okarin {

class AudioLink : public RequestLink {
public:
    AudioLink(CCameraChannel& channel, LinkMaker& maker) : RequestLink(channel, maker) {}

    // Starts connecting to `address`, TCP 914.
    bool Start(const std::string& address) { return StartOn(address, 914); }
    void SendRequest(bool force);

    void OnLinkData(const uint8_t* data, size_t size) override;
    void OnLinkClosed() override;

private:
    void OnConnected() override { SendRequest(true); }

    audio_protocol::ReplyGatherer reply_;
};

}  // namespace okarin
