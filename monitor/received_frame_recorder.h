#pragma once
// Keeps what the monitoring client receives from a site: each frame becomes one key-frame
// record appended to the local day file of its camera, in the same format the server
// writes, so the recorded-file viewer opens it. Qt-free.
#include <cstdint>
#include <string>

#include "lib/codec/block_frame_codec.h"

class CReceivedFrameRecorder {
public:
    static constexpr int kQuality = 75;
    static constexpr int kKeepDays = 3;

    // `dib` is a 320x240 bottom-up frame (230,400 bytes) of the camera called `camera` (a
    // name from the site: it only ever becomes one clean file-name component of a day file
    // inside `folder`). `now` is the local time stamped on the record (seconds since 1970).
    // True when the record is in the day file.
    bool Record(const std::string& folder, const std::string& camera, const uint8_t* dib, int64_t now);
    // The day file the last Record wrote to (empty before any).
    const std::string& LastFile() const { return m_lastFile; }

private:
    std::string m_lastFile;
};
