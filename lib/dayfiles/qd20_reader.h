#pragma once
// Random access by frame number to a "QD20" day file. Delta frames are rebuilt from their key
// frame; the picture built last is kept, so asking for it again costs a copy (or nothing, with
// ReadFramePicture) and reading the next frame of the same group decodes only that frame's
// record.
#include <cstdint>
#include <memory>
#include <string>

#include "lib/codec/block_frame_codec.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_format.h"

class CQd20Reader : public CQd10Reader {
public:
    CQd20Reader();
    ~CQd20Reader() override;

    // `info` gets width 320, height 240 and the record's quality, data size and time. 1 when
    // the record's header was read, whether or not its picture then decoded
    // (PictureDecoded() tells).
    int ReadFrame(int frame, FrameInfo* info, uint8_t* picture) override;
    // The picture stays in the reader's last picture, which the next frame's record is
    // decoded onto: no copy of the whole picture per frame.
    int ReadFramePicture(int frame, FrameInfo* info, uint8_t* picture, const uint8_t** where) override;
    // Known when the last picture was the frame itself (nothing changed) or the frame before
    // it in the same group (the frame's own record's blocks changed).
    bool ChangedSince(uint64_t since, uint8_t* changedMap) const override;

protected:
    // Forgets the last picture.
    void Opened() override;

private:
    static constexpr int kNoPicture = -16;
    // Reads frame's header into `h` and `info`; false when the record cannot be read.
    bool ReadHeader(int frame, Qd20FrameHeader* h, FrameInfo* info);
    // Rebuilds the frame into `picture`, which may be the last picture itself.
    bool RebuildFrame(int frame, const Qd20FrameHeader& header, uint8_t* picture);
    uint8_t* LastPicture();

    std::unique_ptr<uint8_t[]> m_lastPicture;  // picture of frame m_lastNumber
    int m_lastNumber = kNoPicture;
    int m_lastKey = kNoPicture;  // key frame that m_lastPicture was built from
    // What the last rebuild changed of the last picture: known or not, and which blocks.
    bool m_changeKnown = false;
    uint8_t m_changedMap[kBlockMapBytes] = {};
    CBlockFrameCodec m_codec;
};
