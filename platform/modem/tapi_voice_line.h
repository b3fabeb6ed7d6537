#pragma once
// The voice call of the voice-call alarm: it dials a number with a voice modem and plays a
// WAV clip into the call again and again (AT+FCLASS=8, AT+VSM, AT+VTX with the sound
// DLE-shielded), until the far end goes, the plays or the time are used up, or a stop event
// is set. The sound is paced to its playing time, so the modem's buffer never holds more
// than a moment of it and a stop or a hang-up cuts it off at once.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modem/tapi_line.h"

struct VoiceCallTimings {
    uint32_t connectMs = 60000;    // dialling until the call is answered
    int maxPlays = 20;
    uint32_t playLimitMs = 60000;  // from the first play
    uint32_t aheadMs = 400;        // sound handed to the modem before it is due
    uint32_t pieceMs = 40;         // sound written at once
};

class CTapiVoiceLine : public CTapiLine {
public:
    explicit CTapiVoiceLine(ModemTimings timings = {}, VoiceCallTimings voice = {});

    // Calls `number` with the voice modem `device` and plays the clip into the call. 1 when the
    // clip was played; 0 when the call could not be made or answered, the clip cannot be read
    // or sent in a mode the modem offers, or a stop event ended it. The int is not read.
    int PlayToNumber(const std::string& device, const std::string& number, const std::string& clipPath, int,
                     const std::vector<plat::Event*>& stops);

    // Plays begun by the last call, for tests and the log.
    int PlaysStarted() const { return plays_; }

private:
    enum class PlayEnd { Played, Stopped, FarEndGone, Failed };
    // Sends the sound over and over; the modem is in AT+VTX.
    PlayEnd Play(const std::vector<uint8_t>& sound, uint32_t bytesPerSecond, const std::vector<plat::Event*>& stops);
    // Waits until `ms` after `start`; false when a stop event is set (`*stopped`) or the far end goes.
    bool WaitUntil(uint32_t start, uint32_t ms, const std::vector<plat::Event*>& stops, bool* stopped);

    const VoiceCallTimings voice_;
    int plays_ = 0;
};
