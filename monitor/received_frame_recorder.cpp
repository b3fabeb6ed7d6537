#include "monitor/received_frame_recorder.h"

#include <cstring>
#include <vector>

#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/record_file.h"
#include "lib/dayfiles/record_folder.h"
#include "lib/pictures/image_helpers.h"
#include "lib/persistence/log_writer.h"
#include "platform/base/systime.h"

namespace {
constexpr int kReserveMb = 0;
}

bool CReceivedFrameRecorder::Record(const std::string& folder, const std::string& camera, const uint8_t* dib,
                                    int64_t now) {
    if (folder.empty() || dib == nullptr) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(kFrameBytes));
    DibToRgb24(kFrameWidth, kFrameHeight, dib, rgb.data());

    // A fresh coder for every frame: each record is a key frame that stands alone.
    CBlockFrameCodec coder;
    coder.SetQuality(kQuality);
    FrameCodecHeader coded{};
    std::vector<uint8_t> record(sizeof(Qd20FrameHeader) + static_cast<size_t>(kFrameBytes));
    int bytes = 0;
    if (!coder.Encode(&coded, rgb.data(), record.data() + sizeof(Qd20FrameHeader), kFrameBytes, &bytes) ||
        bytes <= 0)
        return false;

    Qd20FrameHeader header{};
    header.framesSinceKey = 0;
    std::memcpy(header.blockMap, coded.blockMap, sizeof(header.blockMap));
    header.codedHeight = coded.codedHeight;
    header.quality = kQuality;
    header.jpegBytes = bytes;
    header.time = plat::LocalSystemTime(now);
    const int recordBytes = bytes + static_cast<int>(sizeof(Qd20FrameHeader));
    header.nextOffset = static_cast<uint64_t>(recordBytes);  // relative to the batch
    std::memcpy(record.data(), &header, sizeof(header));

    std::string path;
    if (!GetRecordFilePath(folder, camera, path, static_cast<uint64_t>(recordBytes), kKeepDays, 1, kReserveMb))
        return false;
    std::string written, why;
    if (dayfile::AppendToDayFile(path, record.data(), 1, recordBytes, &written, &why) !=
        dayfile::AppendResult::kWritten) {
        AppendLogLine("Remote.log", ("Received frame not recorded in " + path + ": " + why).c_str());
        return false;
    }
    m_lastFile = written;
    return true;
}
