#pragma once
// The nine playback speeds. The clock moves every pane one frame a tick, so a speed is only
// the period of the clock's timer, and its label is what the status shows.
#include <optional>
#include <string>

struct PlaybackSpeed {
    int command;        // the speed button's command id
    const char* label;  // "1/4X" ... "15X"
    int periodMs;       // the playback clock's period
};

inline constexpr int kFirstSpeedCommand = 193;
inline constexpr int kLastSpeedCommand = 201;
// The viewer starts at the fastest speed.
inline constexpr int kStartSpeedCommand = 201;

// The speed of a speed button; nothing for any other command.
std::optional<PlaybackSpeed> SpeedForCommand(int command);
