#include "lib/dayfiles/qd10_reader.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "lib/codec/jpeg_codec.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/record_file.h"

namespace {
constexpr int kColorSpaceRgb = 2;

// A head's count held to the index's entries.
int IndexedFrames(int count, uint32_t indexed) {
    return indexed < static_cast<uint32_t>(count) ? static_cast<int>(indexed) : count;
}

int AsFrameCount(uint32_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }
}  // namespace

CQd10Reader::CQd10Reader() : CQd10Reader(dayfile::DayFileFormat::kQd10) {}

CQd10Reader::CQd10Reader(dayfile::DayFileFormat format)
    : m_records(format) {}

CQd10Reader::~CQd10Reader() = default;

int CQd10Reader::Open(const std::string& path) {
    if (!m_records.Open(path)) return 0;
    Opened();
    return 1;
}

int CQd10Reader::Open(dayfile::OpenedDataFile data, const std::string& path) {
    if (!m_records.Open(std::move(data), path)) return 0;
    Opened();
    return 1;
}

int CQd10Reader::Open(std::span<const uint8_t> data, std::span<const uint8_t> index) {
    if (!m_records.Open(data, index)) return 0;
    Opened();
    return 1;
}

int CQd10Reader::GetFrameCount() { return AsFrameCount(m_records.Count()); }

int CQd10Reader::GetIndexedFrameCount() {
    const uint32_t indexed = m_records.IndexedCount();
    return IndexedFrames(GetFrameCount(), indexed);
}

int CQd10Reader::GetIndexedFrameCountAtOpen() const {
    return IndexedFrames(AsFrameCount(m_records.CountAtOpen()), m_records.IndexedCountAtOpen());
}

int CQd10Reader::Close() { return m_records.Close() ? 1 : 0; }

std::string CQd10Reader::GetFileName() { return m_records.path(); }

// Made on the first read and left unwritten: only the bytes a record read puts there are used.
uint8_t* CQd10Reader::RecordData() {
    if (!m_data) m_data.reset(new uint8_t[dayfile::kMaxRecordData]);
    return m_data.get();
}

void CQd10Reader::CountPictureRead() {
    static std::atomic<uint64_t> reads{0};
    m_previousPictureRead = m_pictureRead;
    m_pictureRead = ++reads;
}

// Whole pictures: nothing is known of what two of them share.
bool CQd10Reader::ChangedSince(uint64_t, uint8_t*) const { return false; }

int CQd10Reader::ReadFrame(int frame, FrameInfo* info, uint8_t* picture) {
    m_pictureDecoded = false;
    if (picture) CountPictureRead();
    if (!m_records.Counts(frame)) return 0;
    Qd10FrameHeader h;
    // The header on its own first, as the current format's reader reads it: the picture's
    // data then comes from that same read where it can, and a header read by an earlier call
    // is never taken for this one. A header alone reads no more: looking up times touches
    // neither the record's bytes nor the buffer for them.
    if (m_records.Locate(frame, &h, nullptr) == kNoRecord) return 0;
    if (picture && m_records.Locate(frame, &h, RecordData()) == kNoRecord) return 0;
    if (h.width <= 0 || h.height <= 0 ||
        static_cast<int64_t>(h.width) * h.height * 3 > dayfile::kMaxRecordData)
        return 0;
    if (info) std::memcpy(info, &h, sizeof *info);
    if (picture) {
        CJpegCodec codec;
        m_pictureDecoded = codec.Decompress(h.width, h.height, h.quality, m_data.get(), h.dataBytes,
                                            picture, dayfile::kMaxRecordData, nullptr,
                                            kColorSpaceRgb);
    }
    return 1;
}

int CQd10Reader::ReadFramePicture(int frame, FrameInfo* info, uint8_t* picture, const uint8_t** where) {
    const int read = ReadFrame(frame, info, picture);
    *where = m_pictureDecoded ? picture : nullptr;
    return read;
}
