/*
 * Finds a speed button's label and clock period by a linear search of the nine-entry table. Each
 * period is 1000 ms divided by the speed and truncated, so 12X gives 83.
 */
#include "viewer/commands/playback_speeds.h"

namespace {

constexpr PlaybackSpeed kSpeeds[] = {
    {193, "1/4X", 4000}, {194, "1/2X", 2000}, {195, "1X", 1000}, {196, "3X", 333}, {197, "5X", 200},
    {198, "8X", 125},    {199, "10X", 100},   {200, "12X", 83},  {201, "15X", 66},
};

}  // namespace

std::optional<PlaybackSpeed> SpeedForCommand(int command) {
    for (const PlaybackSpeed& s : kSpeeds)
        if (s.command == command) return s;
    return std::nullopt;
}
