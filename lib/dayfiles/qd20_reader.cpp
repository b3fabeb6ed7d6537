#include "lib/dayfiles/qd20_reader.h"

#include <cstring>

#include "lib/dayfiles/record_file.h"

CQd20Reader::CQd20Reader()
    : CQd10Reader(dayfile::DayFileFormat::kQd20) {}

CQd20Reader::~CQd20Reader() = default;

void CQd20Reader::Opened() {
    m_lastNumber = kNoPicture;
    m_lastKey = kNoPicture;
}

bool CQd20Reader::ReadHeader(int frame, Qd20FrameHeader* h, FrameInfo* info) {
    if (!m_records.Counts(frame)) return false;
    // The header only: a rebuild reads the records it decodes itself.
    if (m_records.Locate(frame, h, nullptr) == kNoRecord) return false;
    if (info) {
        info->width = kFrameWidth;
        info->height = kFrameHeight;
        info->quality = h->quality;
        info->dataSize = h->jpegBytes;
        info->time = h->time;
    }
    return true;
}

int CQd20Reader::ReadFrame(int frame, FrameInfo* info, uint8_t* picture) {
    m_pictureDecoded = false;
    if (picture) CountPictureRead();
    m_changeKnown = false;
    Qd20FrameHeader h;
    if (!ReadHeader(frame, &h, info)) return 0;
    if (picture) m_pictureDecoded = RebuildFrame(frame, h, picture);
    return 1;
}

int CQd20Reader::ReadFramePicture(int frame, FrameInfo* info, uint8_t*, const uint8_t** where) {
    m_pictureDecoded = false;
    *where = nullptr;
    CountPictureRead();
    m_changeKnown = false;
    Qd20FrameHeader h;
    if (!ReadHeader(frame, &h, info)) return 0;
    m_pictureDecoded = RebuildFrame(frame, h, LastPicture());
    if (m_pictureDecoded) *where = m_lastPicture.get();
    return 1;
}

bool CQd20Reader::ChangedSince(uint64_t since, uint8_t* changedMap) const {
    if (!m_changeKnown || since == 0 || since != m_previousPictureRead) return false;
    std::memcpy(changedMap, m_changedMap, kBlockMapBytes);
    return true;
}

// Made on the first picture asked for, and left unwritten: every rebuild starts with a key
// frame, which fills the whole picture before anything reads it.
uint8_t* CQd20Reader::LastPicture() {
    if (!m_lastPicture) m_lastPicture.reset(new uint8_t[kFrameBytes]);
    return m_lastPicture.get();
}

// Decodes the records from the frame's key frame through the frame onto the last picture.
// When the last picture is the frame before, built from the same key frame, only the frame's
// own record is decoded: the decoder's reference after frame k - 1 is exactly that picture.
bool CQd20Reader::RebuildFrame(int frame, const Qd20FrameHeader& header, uint8_t* picture) {
    if (frame == m_lastNumber) {
        if (picture != m_lastPicture.get()) std::memcpy(picture, m_lastPicture.get(), kFrameBytes);
        std::memset(m_changedMap, 0, kBlockMapBytes);
        m_changeKnown = true;
        return true;
    }
    const int key = frame >= header.framesSinceKey ? frame - header.framesSinceKey : 0;
    const int from = m_lastNumber == frame - 1 && m_lastKey == key && frame > key ? frame : key;

    // Whatever happens below, the last picture no longer is a known frame until it is rebuilt.
    m_lastNumber = kNoPicture;
    m_lastKey = kNoPicture;
    uint8_t* const last = LastPicture();
    for (int r = from; r <= frame; ++r) {
        Qd20FrameHeader h;
        if (m_records.Locate(r, &h, RecordData()) == kNoRecord) return false;
        const bool isKey = dayfile::IsKeyRecord(h);
        // A rebuild starts only from a real key frame.
        if (r == key && !isKey) return false;
        FrameCodecHeader coded{};
        coded.keyFrame = isKey ? 1 : 0;
        coded.dataBytes = h.jpegBytes;
        coded.codedHeight = h.codedHeight;
        std::memcpy(coded.blockMap, h.blockMap, sizeof coded.blockMap);
        if (!m_codec.Decode(&coded, h.quality, last, m_data.get(), h.jpegBytes, picture))
            return false;
    }
    m_lastNumber = frame;
    m_lastKey = key;
    // One record decoded: a key frame changed every block, a delta frame onto the frame
    // before only its own.
    if (from == frame) {
        if (dayfile::IsKeyRecord(header))
            std::memset(m_changedMap, 0xFF, kBlockMapBytes);
        else
            std::memcpy(m_changedMap, header.blockMap, kBlockMapBytes);
        m_changeKnown = true;
    }
    return true;
}
