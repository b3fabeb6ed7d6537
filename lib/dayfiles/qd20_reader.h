#pragma once
// Random access by frame number to a "QD20" day file. Delta frames are rebuilt from their key
// frame; the picture built last is kept, so asking for it again costs a copy and reading the
// next frame of the same group decodes only that frame's record.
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

protected:
    // Forgets the last picture.
    void Opened() override;

private:
    static constexpr int kNoPicture = -16;
    bool RebuildFrame(int frame, const Qd20FrameHeader& header, uint8_t* picture);

    std::unique_ptr<uint8_t[]> m_lastPicture;  // picture of frame m_lastNumber
    int m_lastNumber = kNoPicture;
    int m_lastKey = kNoPicture;  // key frame that m_lastPicture was built from
    CBlockFrameCodec m_codec;
};
