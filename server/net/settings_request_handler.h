#pragma once
// The answers of one TCP 913 connection to whole requests. The login needs the remote-setting
// right and goes through the server's throttle. A get is answered with the camera's settings;
// a set is checked whole and queued for the core tick, after which the connection is ended
// without a reply. No socket here: the connection gathers each request (see
// settings_protocol::SettingsGatherer) and sends what the handler wrote, or ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/protocol/settings_protocol.h"

class CRemoteServer;

class CSettingsRequestHandler {
public:
    struct Answer {
        // The connection is to end now, without a reply.
        bool end = false;
        // Otherwise the reply, in Reply().
        size_t size = 0;
    };

    explicit CSettingsRequestHandler(CRemoteServer& server);

    // Answers the whole request `request` of `peer`.
    Answer Handle(const std::string& peer, const settings_protocol::SettingsGatherer& request);
    // True while the last login was accepted: a refusal ends what an earlier one granted.
    bool LoggedIn() const { return loggedIn_; }
    const uint8_t* Reply() const { return reply_.data(); }

private:
    Answer NoSettings(int32_t slot);
    // A set whose settings would not fit the configuration file gets the refusal and the
    // connection stays; any other set ends it.
    Answer Set(const std::string& peer, const settings_protocol::SettingsGatherer& request);

    CRemoteServer& server_;
    bool loggedIn_ = false;
    std::vector<uint8_t> reply_;  // made with the first reply
};
