/*
 * Stands in for a sound device without any hardware, pacing reads and writes in real time against
 * the clock started at construction.
 */
#include "platform/audio/null_wave_device.h"

#include <cstring>

namespace plat {

bool WaitForPace(const WaveFormat& format, std::chrono::steady_clock::time_point start, uint64_t bytes,
                 Event& stop) {
    using namespace std::chrono;
    const uint64_t rate = format.avgBytesPerSec ? format.avgBytesPerSec : 1;
    // The due time is when `bytes` would be reached at the format's rate: 8000 bytes at 16000
    // bytes a second fall due half a second after start. Because this is measured from start, a
    // caller that has fallen behind gets immediate returns until it catches up.
    const auto due = start + microseconds(bytes * 1000000 / rate);
    for (;;) {
        const auto now = steady_clock::now();
        if (now >= due) return !stop.IsSet();
        // The extra millisecond covers what the truncation to whole milliseconds drops, so the
        // wait does not end just before the due time.
        const auto ms = duration_cast<milliseconds>(due - now).count() + 1;
        if (stop.Wait(static_cast<uint32_t>(ms))) return false;
    }
}

NullWaveIn::NullWaveIn(const WaveFormat& format)
    : format_(format), start_(std::chrono::steady_clock::now()) {}

size_t NullWaveIn::Read(uint8_t* buffer, size_t bytes, Event& stop) {
    const size_t align = format_.blockAlign ? format_.blockAlign : 1;
    bytes -= bytes % align;
    // Waits until this read's bytes would have been recorded; on a stop, nothing is written to the
    // buffer.
    if (!WaitForPace(format_, start_, bytesDone_ + bytes, stop)) return 0;
    // Silence: 0 for 16-bit samples, 128 for 8-bit ones.
    std::memset(buffer, format_.bitsPerSample == 8 ? 0x80 : 0, bytes);
    bytesDone_ += bytes;
    return bytes;
}

NullWaveOut::NullWaveOut(const WaveFormat& format)
    : format_(format), start_(std::chrono::steady_clock::now()) {}

bool NullWaveOut::Write(const uint8_t*, size_t bytes, Event& stop) {
    // Like a device with a small queue: a write returns when the sound before it has played.
    if (!WaitForPace(format_, start_, bytesDone_, stop)) return false;
    bytesDone_ += bytes;
    return true;
}

void NullWaveOut::Drain(Event& stop) { WaitForPace(format_, start_, bytesDone_, stop); }

}  // namespace plat
