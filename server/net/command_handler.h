#pragma once
// What the commands of one TCP 81 connection do: which recording plays back, its direction
// and step, the recording list, and pan/tilt/zoom through the server's one sender. No socket
// here: the connection decodes the bytes it gathers and hands each command on.
#include <cstdint>
#include <functional>
#include <vector>

#include "lib/protocol/command_protocol.h"

class CChannelBank;

// One pan/tilt/zoom command as the command port asks for it.
struct PtzRequest {
    int protocol = 0;  // 0: six-byte frames, 1: three-byte frames
    int port = 0;      // serial port index
    int code = 0;      // 600-611
    int speed = 0;
    bool operator==(const PtzRequest&) const = default;
};
// Hands a command to the server's one pan/tilt/zoom sender; never waits.
using PtzSink = std::function<void(const PtzRequest&)>;

// The core's pan/tilt/zoom settings of the moment.
struct PtzSettings {
    bool enabled = false;
    int protocol = 0;
    int port = 0;  // the port index a new connection starts with
};

class CCommandHandler {
public:
    static constexpr int kStartSpeed = 4;

    // `ptz` and `ptzSettings` may be empty (no pan/tilt/zoom); everything given must outlive
    // the handler. The serial port starts as the settings of the moment say.
    CCommandHandler(CChannelBank& bank, const PtzSink& ptz, const std::function<PtzSettings()>& ptzSettings);

    // Carries out a command other than the recording list.
    void Carry(const command_protocol::Command& command);
    // The recording list, rebuilt now, as one reply.
    std::vector<uint8_t> Catalogue();

private:
    PtzSettings CurrentPtz() const;

    CChannelBank& bank_;
    const PtzSink& ptz_;
    const std::function<PtzSettings()>& ptzSettings_;
    int speed_ = kStartSpeed;
    int port_;
};
