#pragma once
// Where the modem link's client side hands what it received: the monitoring client's window
// and core show, record and enable the cameras. Called on the thread that runs the link's
// tick (the timer thread, or the user-interface thread while a settings wait runs it).
#include <cstdint>
#include <string>

#include "platform/base/systime.h"

namespace monitor {

class ModemFrameSink {
public:
    virtual ~ModemFrameSink() = default;
    // Camera `index` sent a picture: 230,400 bytes as the block codec rebuilt it (the camera's
    // bottom-up frame), its name (at most 30 bytes, NUL-free), alarm state and frame time.
    virtual void OnModemFrame(int index, const uint8_t* picture, const std::string& name, bool alarm,
                              const plat::SYSTEMTIME& time) = 0;
    // Camera `index` is not served (disabled, or not viewable over the web).
    virtual void OnModemNoFrame(int index) = 0;
    // The call that brought frames is over: `lost` when this side did not end it (the site
    // hung up or the line broke), false after a hang-up of its own (disconnect, a refused
    // login, a damaged reply).
    virtual void OnModemCallEnded(bool lost) = 0;
};

}  // namespace monitor
