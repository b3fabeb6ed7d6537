#include "monitor/received_frame_recorder.h"

#include <cstring>
#include <utility>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/pictures/image_helpers.h"
#include "platform/base/systime.h"
#include "server/recording/batch_writer.h"

namespace {
constexpr int kRecordHeaderBytes = static_cast<int>(sizeof(Qd20FrameHeader));
}

CReceivedFrameRecorder::CReceivedFrameRecorder()
    : m_pWriter(std::make_unique<CBatchWriter>(kBatchBytes, [] {})) {
    for (Camera& c : m_cameras) c.coder.SetQuality(kQuality);
}

CReceivedFrameRecorder::~CReceivedFrameRecorder() {
    Flush();
    m_pWriter->Stop();
}

void CReceivedFrameRecorder::Hand(Camera& c) {
    if (c.records > 0) {
        CBatchWriter::Batch batch;
        batch.bytes = std::exchange(c.batch, nullptr);
        batch.size = c.bytes;
        batch.records = c.records;
        batch.firstTime = c.firstTime;
        batch.camera = c.name;
        batch.folders = {c.folder};
        batch.keepDays = kKeepDays;
        batch.reserveMb = 0;
        m_lastFile = dayfile::DayFilePath(c.folder, c.name, c.firstTime);
        m_pWriter->Hand(std::move(batch));
    }
    c.bytes = 0;
    c.records = 0;
    c.coder.Reset();  // the next batch starts with a key frame
}

void CReceivedFrameRecorder::UpdatePicture(Camera& c, const uint8_t* dib, const uint8_t* changedBlocks,
                                           uint8_t* map) {
    if (!c.picture) c.picture = std::make_unique<uint8_t[]>(static_cast<size_t>(kFrameBytes));
    if (!changedBlocks || !c.current) {
        DibToRgb24(kFrameWidth, kFrameHeight, dib, c.picture.get());
        std::memset(map, 0xFF, kBlockMapBytes);
        c.current = true;
        return;
    }
    // Block rows count from the bottom in the DIB and from the top in the picture; the 30
    // rows of 8 fill both exactly.
    std::memset(map, 0, kBlockMapBytes);
    for (int block = 0; block < kBlockCount; ++block) {
        if (!((changedBlocks[block >> 3] >> (block & 7)) & 1)) continue;
        const int row = block / kBlocksAcross, column = block % kBlocksAcross;
        const int flipped = (kBlocksDown - 1 - row) * kBlocksAcross + column;
        map[flipped >> 3] = static_cast<uint8_t>(map[flipped >> 3] | (1u << (flipped & 7)));
        for (int y = row * kBlockSize; y < (row + 1) * kBlockSize; ++y) {
            const uint8_t* from = dib + y * kFrameRowBytes + column * kBlockRowBytes;
            uint8_t* to = c.picture.get() + (kFrameHeight - 1 - y) * kFrameRowBytes + column * kBlockRowBytes;
            for (int x = 0; x < kBlockSize; ++x, from += 3, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        }
    }
}

bool CReceivedFrameRecorder::Record(const std::string& folder, int channel, const std::string& camera,
                                    const uint8_t* dib, int64_t now, const uint8_t* changedBlocks) {
    if (channel < 0 || channel >= kCameras) return false;
    Camera& c = m_cameras[static_cast<size_t>(channel)];
    if (folder.empty() || dib == nullptr) {
        c.current = false;  // the next frame's changes would not be this frame's
        return false;
    }
    // A batch holds one camera name, one folder and one day, and is never kept long.
    if (c.records > 0 && (c.name != camera || c.folder != folder ||
                          dayfile::LocalDayNumber(now) != dayfile::LocalDayNumber(c.firstTime) ||
                          now - c.firstTime >= kFlushSeconds || now < c.firstTime))
        Hand(c);
    if (!c.batch) c.batch = m_pWriter->TakeBuffer();
    if (c.records == 0) {
        c.name = camera;
        c.folder = folder;
        c.firstTime = now;
    }

    uint8_t map[kBlockMapBytes];
    UpdatePicture(c, dib, changedBlocks, map);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int room = static_cast<int>(kBatchBytes) - c.bytes - kRecordHeaderBytes;
        FrameCodecHeader coded{};
        int bytes = 0;
        if (room > 0 && c.coder.EncodeChangedBlocks(&coded, c.picture.get(), map,
                                                    c.batch.get() + c.bytes + kRecordHeaderBytes, room, &bytes)) {
            Qd20FrameHeader header{};
            header.framesSinceKey = static_cast<uint8_t>(c.coder.GetFramesSinceKey());
            std::memcpy(header.blockMap, coded.blockMap, sizeof header.blockMap);
            header.codedHeight = coded.codedHeight;
            header.quality = kQuality;
            header.jpegBytes = bytes;
            header.time = plat::LocalSystemTime(now);
            header.nextOffset = static_cast<uint64_t>(c.bytes + kRecordHeaderBytes + bytes);  // within the batch
            std::memcpy(c.batch.get() + c.bytes, &header, sizeof header);
            c.bytes += kRecordHeaderBytes + bytes;
            ++c.records;
            return true;
        }
        // The batch is full: it goes, and the frame starts the next one as a key frame.
        if (c.records == 0) return false;
        Hand(c);
        c.batch = m_pWriter->TakeBuffer();
        c.name = camera;
        c.folder = folder;
        c.firstTime = now;
    }
    return false;
}

void CReceivedFrameRecorder::Flush() {
    for (Camera& c : m_cameras) Hand(c);
}

void CReceivedFrameRecorder::FlushAndWait() {
    Flush();
    m_pWriter->WaitIdle();
}
