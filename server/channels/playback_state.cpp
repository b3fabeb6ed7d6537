/*
 * Keeps one day-file reader behind a single mutex and moves it one playback turn at a time. Open
 * builds the reader outside the lock and swaps it in under it. StepNextFrame moves the position,
 * reads that frame into an RGB buffer and converts it into the DIB buffer the callback sees. Each
 * getter and setter takes the same lock.
 */
#include "server/channels/playback_state.h"

#include <algorithm>

#include "lib/pictures/image_helpers.h"
#include "lib/persistence/log_writer.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"

// Each buffer holds one 320x240 frame at 3 bytes per pixel, 230400 bytes; a 960-byte row is
// already a multiple of 4, so the DIB rows need no padding.
CPlaybackState::CPlaybackState() : rgb_(new uint8_t[kFrameBytes]()), dib_(new uint8_t[kFrameBytes]()) {}

CPlaybackState::~CPlaybackState() {
    std::lock_guard<std::mutex> l(lock_);
    CloseLocked();
}

bool CPlaybackState::Open(const std::string& path) {
    if (path.empty()) return false;
    const bool old = IsQd10File(path) != 0;
    // Old-format files get the base reader, and every other file gets the derived current-format
    // reader.
    std::unique_ptr<CQd10Reader> reader = old ? std::make_unique<CQd10Reader>() : std::make_unique<CQd20Reader>();
    // The file is opened before the lock is taken, so a slow open never stalls a playback turn.
    const bool opened = reader->Open(path) != 0;
    std::lock_guard<std::mutex> l(lock_);
    // The previous recording is closed even when the new one fails to open.
    CloseLocked();
    if (!opened) {
        AppendLogLine(kLogFile, ("Open File error: " + path).c_str());
        return false;
    }
    reader_ = std::move(reader);
    kind_ = old ? kQd10ReaderKind : kQd20ReaderKind;
    frameCount_ = reader_->GetFrameCount();
    return true;
}

void CPlaybackState::Close() {
    std::lock_guard<std::mutex> l(lock_);
    CloseLocked();
}

void CPlaybackState::CloseLocked() {
    if (reader_) reader_->Close();
    reader_.reset();
    kind_ = kQd20ReaderKind;
    frameCount_ = 0;
}

bool CPlaybackState::StepNextFrame(const std::function<void(const uint8_t* dib)>& deliver) {
    std::lock_guard<std::mutex> l(lock_);
    if (!reader_) return false;
    if (direction_ != 0) {
        const int64_t next = static_cast<int64_t>(position_) + step_;
        // Example: with 100 frames, position 98 and step 3, next is 101, which wraps to 0.
        position_ = next >= frameCount_ ? 0 : static_cast<int>(next);
    } else {
        // Backward play stops at the first frame; a recording opened after a longer one
        // starts from its own last frame.
        const int64_t next = static_cast<int64_t>(std::min(position_, frameCount_ - 1)) - step_;
        position_ = next < 0 ? 0 : static_cast<int>(next);
    }
    // When the read fails, the position has already moved, but the last frame time and picture
    // stay those of the previous turn.
    if (!reader_->ReadFrame(position_, &header_, rgb_.get())) return false;
    lastFrameTime_ = header_.time;
    RgbToDib24(kFrameWidth, kFrameHeight, rgb_.get(), dib_.get());
    if (deliver) deliver(dib_.get());
    return true;
}

bool CPlaybackState::IsOpen() const {
    std::lock_guard<std::mutex> l(lock_);
    return reader_ != nullptr;
}

int CPlaybackState::GetReaderKind() const {
    std::lock_guard<std::mutex> l(lock_);
    return kind_;
}

int CPlaybackState::GetFrameCount() const {
    std::lock_guard<std::mutex> l(lock_);
    return frameCount_;
}

int CPlaybackState::GetPosition() const {
    std::lock_guard<std::mutex> l(lock_);
    return position_;
}

int CPlaybackState::GetDirection() const {
    std::lock_guard<std::mutex> l(lock_);
    return direction_;
}

void CPlaybackState::SetDirection(int direction) {
    std::lock_guard<std::mutex> l(lock_);
    // Any nonzero value means forward.
    direction_ = direction != 0 ? 1 : 0;
}

int CPlaybackState::GetStep() const {
    std::lock_guard<std::mutex> l(lock_);
    return step_;
}

void CPlaybackState::SetStep(int step) {
    std::lock_guard<std::mutex> l(lock_);
    // Negative steps become 0.
    step_ = std::max(0, step);
}

plat::SYSTEMTIME CPlaybackState::GetLastFrameTime() const {
    std::lock_guard<std::mutex> l(lock_);
    return lastFrameTime_;
}

void CPlaybackState::ReadLastFrame(const std::function<void(const plat::SYSTEMTIME& time)>& read) const {
    std::lock_guard<std::mutex> l(lock_);
    read(lastFrameTime_);
}
