#pragma once
// The time search over one day file: the frames between a "from" and a "to" time of day,
// thinned to the first frame and then each frame a minute or more from the one listed
// before it, so every gap of a minute or more starts a new entry.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/systime.h"

class CQd10Reader;

// The frames' times of one recording, read on demand.
class FrameTimes {
public:
    virtual ~FrameTimes() = default;
    virtual int Count() = 0;
    // The time of frame `frame`; false when its header cannot be read.
    virtual bool Time(int frame, plat::SYSTEMTIME* time) = 0;
};

// FrameTimes over a recording reader (headers only, no pictures).
class ReaderFrameTimes : public FrameTimes {
public:
    explicit ReaderFrameTimes(CQd10Reader& reader) : reader_(reader) {}
    int Count() override;
    bool Time(int frame, plat::SYSTEMTIME* time) override;

private:
    CQd10Reader& reader_;
};

struct FrameTimeItem {
    int frame;
    std::string text;  // "%H:%M:%S"
    bool operator==(const FrameTimeItem&) const = default;
};

// Steps of the bisection for `frames` frames: 1 up to 4 frames, else the smallest r of at
// least 2 with 2^(r + 1) >= frames.
int SearchSteps(int frames);

// The listed frames between `fromSeconds` and `toSeconds` (seconds of the day, both
// included; a day file holds one day). `progress(step, steps)` hears each bisection step
// while the first frame is sought, and (0, steps) at the end.
std::vector<FrameTimeItem> SearchFrameTimes(FrameTimes& times, int fromSeconds, int toSeconds,
                                            const std::function<void(int step, int steps)>& progress = {});

// The first frame from `first` on whose time is not earlier than `secondsOfDay` on the day of
// the recording (the day of its middle frame); the frame count when there is none. Frames
// whose header cannot be read are passed over.
int FindFrameAtOrAfter(FrameTimes& times, int secondsOfDay, int first);
