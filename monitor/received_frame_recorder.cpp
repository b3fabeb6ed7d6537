/*
 * Codes each camera's received frames into a batch buffer of its own and hands batches to a
 * CBatchWriter. Record either skips an unchanged frame, hands over the current batch, or appends
 * to it. ChangedBlocks gives the coder its block map. Hand passes a batch to the writer and resets
 * the coder, so the next batch starts with a key frame. Flush and the destructor hand every batch
 * with keep set.
 */
#include "monitor/received_frame_recorder.h"

#include <cstring>
#include <utility>

#include "lib/codec/changed_block_rects.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "platform/base/systime.h"
#include "server/recording/batch_writer.h"

namespace {
constexpr int kRecordHeaderBytes = static_cast<int>(sizeof(Qd20FrameHeader));

// An all-zero map means no block changed since the previous frame.
bool NoBlockSet(const uint8_t* map) {
    for (int i = 0; i < kBlockMapBytes; ++i)
        if (map[i] != 0) return false;
    return true;
}
}

CReceivedFrameRecorder::CReceivedFrameRecorder()
    : m_pWriter(std::make_unique<CBatchWriter>(kBatchBytes, [] {})) {
    for (Camera& c : m_cameras) c.coder.SetQuality(kQuality);
}

CReceivedFrameRecorder::~CReceivedFrameRecorder() {
    Flush();
    m_pWriter->Stop();
}

void CReceivedFrameRecorder::Hand(Camera& c, bool keep) {
    // A camera with no records hands nothing, but its counters and coder are still reset.
    if (c.records > 0) {
        CBatchWriter::Batch batch;
        // The buffer moves to the writer and c.batch becomes null, so Record takes a fresh one
        // with TakeBuffer.
        batch.bytes = std::exchange(c.batch, nullptr);
        batch.size = c.bytes;
        batch.records = c.records;
        batch.firstTime = c.firstTime;
        batch.camera = c.name;
        batch.folders = {c.folder};
        batch.keepDays = kKeepDays;
        batch.reserveMb = 0;
        m_lastFile = dayfile::DayFilePath(c.folder, c.name, c.firstTime);
        if (keep)
            m_pWriter->Keep(std::move(batch));
        else
            m_pWriter->Hand(std::move(batch));
    }
    c.bytes = 0;
    c.records = 0;
    c.coder.Reset();  // the next batch starts with a key frame
}

void CReceivedFrameRecorder::ChangedBlocks(Camera& c, const uint8_t* changedBlocks, uint8_t* map) {
    // With no map from the caller, or after a frame that was not coded, every block is marked
    // changed so the whole frame is coded.
    if (!changedBlocks || !c.current) {
        std::memset(map, 0xFF, kBlockMapBytes);
        c.current = true;
        return;
    }
    // Block rows count from the bottom in the DIB and from the top in the files.
    FlipBlockRows(changedBlocks, map);
}

bool CReceivedFrameRecorder::Record(const std::string& folder, int channel, const std::string& camera,
                                    const uint8_t* dib, int64_t now, const uint8_t* changedBlocks) {
    if (channel < 0 || channel >= kCameras) return false;
    Camera& c = m_cameras[static_cast<size_t>(channel)];
    if (folder.empty() || dib == nullptr) {
        c.current = false;  // the next frame's changes would not be this frame's
        return false;
    }
    // A skipped frame leaves c.current true, so the next frame's changed blocks still describe
    // changes against the last coded picture.
    if (!m_bKeepUnchanged && changedBlocks && c.current && c.name == camera && c.folder == folder && now == c.lastRecord &&
        NoBlockSet(changedBlocks)) {
        ++c.leftOut;
        return true;
    }
    // A batch holds one camera name, one folder and one day, and is never kept long.
    if (c.records > 0 && (c.name != camera || c.folder != folder ||
                          dayfile::LocalDayNumber(now) != dayfile::LocalDayNumber(c.firstTime) ||
                          now - c.firstTime >= kFlushSeconds || now < c.firstTime))
        Hand(c);
    // The check above hands a batch begun at 100 once now reaches 105 (kFlushSeconds 5), or when
    // the clock goes back. Either way c.batch is then null and a fresh buffer is taken.
    if (!c.batch) c.batch = m_pWriter->TakeBuffer();
    if (c.records == 0) {
        c.name = camera;
        c.folder = folder;
        c.firstTime = now;
    }

    uint8_t map[kBlockMapBytes];
    ChangedBlocks(c, changedBlocks, map);
    // At most two tries: one in the current batch and, if that has no room, one in a fresh batch.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Leaves space for the record header written in front of the coded bytes; room is zero or
        // less when the batch is nearly full.
        const int room = static_cast<int>(kBatchBytes) - c.bytes - kRecordHeaderBytes;
        FrameCodecHeader coded{};
        int bytes = 0;
        if (room > 0 && c.coder.EncodeChangedDibBlocks(&coded, dib, map,
                                                    c.batch.get() + c.bytes + kRecordHeaderBytes, room, &bytes)) {
            Qd20FrameHeader header{};
            header.framesSinceKey = static_cast<uint8_t>(c.coder.GetFramesSinceKey());
            std::memcpy(header.blockMap, coded.blockMap, sizeof header.blockMap);
            header.codedHeight = coded.codedHeight;
            header.quality = kQuality;
            header.jpegBytes = bytes;
            header.time = plat::LocalSystemTime(now);
            // For example, with 1000 bytes already in the batch and 5000 coded bytes, the next
            // record starts at 1000 + kRecordHeaderBytes + 5000.
            header.nextOffset = static_cast<uint64_t>(c.bytes + kRecordHeaderBytes + bytes);  // within the batch
            std::memcpy(c.batch.get() + c.bytes, &header, sizeof header);
            c.bytes += kRecordHeaderBytes + bytes;
            ++c.records;
            ++c.taken;
            c.lastRecord = now;
            return true;
        }
        // The batch is full: it goes, and the frame starts the next one as a key frame.
        if (c.records == 0) return false;
        // This is reached only with records in the batch. A frame that does not fit even an empty
        // batch was dropped just above.
        Hand(c);
        c.batch = m_pWriter->TakeBuffer();
        c.name = camera;
        c.folder = folder;
        c.firstTime = now;
    }
    return false;
}

void CReceivedFrameRecorder::Flush() {
    for (Camera& c : m_cameras) Hand(c, true);
}

uint64_t CReceivedFrameRecorder::RecordsTaken(int channel) const {
    return channel >= 0 && channel < kCameras ? m_cameras[static_cast<size_t>(channel)].taken.load() : 0;
}

uint64_t CReceivedFrameRecorder::UnchangedLeftOut(int channel) const {
    return channel >= 0 && channel < kCameras ? m_cameras[static_cast<size_t>(channel)].leftOut.load() : 0;
}

void CReceivedFrameRecorder::FlushAndWait() {
    Flush();
    WaitWritten();
}

void CReceivedFrameRecorder::WaitWritten() { m_pWriter->WaitIdle(); }
