#pragma once
// Writes one video stream into an AVI file: open with the rate, scale, frame size and
// compressor, write frames, close. Frames are 24-bit pictures, blue-green-red bytes, rows of
// width x 3 bytes without padding (the width of every frame in these programs is a multiple
// of 4); the rows come bottom-up, as device-independent bitmaps keep them, or top-down.
//
// Every call reports failure. A write never leaves a frame half in the file: before a frame
// goes to the file the writer makes sure the frame and the index that closing adds fit (the
// file size limit, and space on the disk reserved with fallocate), so when the disk fills up
// the frame is refused, Close still finishes the file and the file plays the frames written
// before. Files past 1 GiB carry the OpenDML index, as libavformat writes it.
//
// Not thread-safe; one writer belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/video_encoder.h"

namespace plat {

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();  // closes
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Creates (or replaces) `path` and writes the file's header. False, with no file left
    // behind, when the format is out of range, the encoder is unknown or will not open, or
    // the file cannot be written.
    bool Open(const std::string& path, const VideoStreamFormat& format, const VideoCompressor& compressor);
    // Writes the next frame (width x height x 3 bytes). False when the writer is not open, the
    // size is wrong, the encoder fails or the file cannot take the frame; after a failure of
    // the file every later frame fails too, and Close keeps the frames written before.
    bool WriteFrame(const uint8_t* pixels, size_t bytes, RowOrder rows);
    // Writes the frames the encoder still holds and the file's index and sizes. False when
    // something of that could not be written or an earlier write had failed (the file is
    // still finished as far as it goes). True when not open.
    bool Close();

    bool IsOpen() const;
    // Frames now in the file (an encoder that holds frames back adds them at Close).
    int64_t FramesWritten() const;
    // Text of the last failure, for a log line; empty when none.
    const std::string& LastError() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace plat
