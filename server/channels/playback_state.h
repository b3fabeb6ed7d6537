#pragma once
// The recording that the channel set plays back in its playback channel: the reader, where it
// stands, which way and how far each playback turn moves, and the picture of the frame read
// last. The command server opens and closes recordings on the user-interface thread while the
// core tick reads frames; one lock keeps the two apart.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/systime.h"
#include "lib/dayfiles/frame_info.h"

class CQd10Reader;

class CPlaybackState {
public:
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 240;
    static constexpr size_t kFrameBytes = kFrameWidth * kFrameHeight * 3;
    static constexpr const char* kLogFile = "Remote.log";

    CPlaybackState();
    ~CPlaybackState();
    CPlaybackState(const CPlaybackState&) = delete;
    CPlaybackState& operator=(const CPlaybackState&) = delete;

    // Opens the day file at `path` with the reader its magic asks for; the caller closes the
    // previous one first. The position is kept, so the new recording continues where the last
    // one stood. A recording that cannot be opened is reported in "Remote.log" (the request
    // came from a remote viewer) and leaves playback off. An empty path does nothing.
    bool Open(const std::string& path);
    void Close();

    // One playback turn: moves the position by the step (forward it wraps to frame 0 past the
    // end, backward it stops at frame 0), reads that frame and hands its picture to `deliver`
    // as a 320x240 bottom-up DIB, under the lock. False when nothing is open or the frame
    // cannot be read (nothing is delivered then).
    bool StepNextFrame(const std::function<void(const uint8_t* dib)>& deliver);

    bool IsOpen() const;
    // 20 for an old-format reader, 25 for a current one or when none is open.
    int GetReaderKind() const;
    int GetFrameCount() const;
    int GetPosition() const;
    // 1 forward, 0 backward.
    int GetDirection() const;
    void SetDirection(int direction);
    // Frames moved per turn; 0 holds the picture.
    int GetStep() const;
    void SetStep(int step);
    // Time of the frame read last (zero before the first).
    plat::SYSTEMTIME GetLastFrameTime() const;
    // Calls `read` with that time under the lock, so what it reads of the frame delivered
    // last (the playback camera's buffer) belongs to that time and no turn runs meanwhile.
    void ReadLastFrame(const std::function<void(const plat::SYSTEMTIME& time)>& read) const;

private:
    void CloseLocked();

    mutable std::mutex lock_;
    std::unique_ptr<CQd10Reader> reader_;
    int kind_ = kQd20ReaderKind;
    int frameCount_ = 0;
    int position_ = 0;
    int direction_ = 1;
    int step_ = 1;
    FrameInfo header_{};
    plat::SYSTEMTIME lastFrameTime_{};
    std::unique_ptr<uint8_t[]> rgb_;
    std::unique_ptr<uint8_t[]> dib_;
};
