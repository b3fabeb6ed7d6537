#pragma once
// Random access by frame number to an old-format "QD10" day file, whose records are whole
// JPEG pictures. Also the base of CQd20Reader; owners keep which of the two they made
// (kQd10ReaderKind, kQd20ReaderKind) and may destroy either through this class.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "lib/dayfiles/frame_info.h"
#include "lib/dayfiles/record_locator.h"

class CQd10Reader {
public:
    CQd10Reader();
    virtual ~CQd10Reader();
    CQd10Reader(const CQd10Reader&) = delete;
    CQd10Reader& operator=(const CQd10Reader&) = delete;

    // 1 when the file begins with the reader's magic and its index file is there (both are
    // then held open, read only); 0 when already open or anything fails.
    int Open(const std::string& path);
    // The same with the data file already opened (dayfile::OpenDataFile) from `path`.
    int Open(dayfile::OpenedDataFile data, const std::string& path);
    // The same over a day file's bytes and its index's in memory (a copy, a download), which
    // the caller keeps until Close. QD20 data with an empty index is read by its records.
    int Open(std::span<const uint8_t> data, std::span<const uint8_t> index);
    // Records in the file now; 0 when not open or unreadable.
    virtual int GetFrameCount();
    // GetFrameCount held to the records the index file has entries for.
    int GetIndexedFrameCount();
    // The same as the open found it, read no more: for the one who has just opened the file.
    int GetIndexedFrameCountAtOpen() const;
    // 1, or 0 when not open.
    virtual int Close();
    // Reads frame `frame` (0 to GetFrameCount() - 1): `info` (may be null) gets its size,
    // quality, data size and time; `picture` (may be null; 230,400 bytes) gets its picture.
    // 1 when the record was read; whether the picture decoded is told by PictureDecoded().
    // A record whose picture would not fit 230,400 bytes is refused (0).
    virtual int ReadFrame(int frame, FrameInfo* info, uint8_t* picture);
    // ReadFrame, except that the picture may be left in a buffer of the reader's own rather
    // than copied into `picture`: *where gets the place of the decoded picture (`picture`, or
    // that buffer, which holds until the next read, Open or Close) or null when no picture was
    // decoded. Saves a reader that rebuilds its pictures a copy of every one.
    virtual int ReadFramePicture(int frame, FrameInfo* info, uint8_t* picture, const uint8_t** where);
    // The serial of the last read that decoded or tried to decode a picture: unique among
    // the reads of every reader, 0 before any.
    uint64_t PictureRead() const { return m_pictureRead; }
    // True when the picture of the last such read can differ from that of read `since` only
    // in the blocks set in `changedMap` (kBlockMapBytes, the 8x8 blocks of the 320x240 picture
    // row by row from the top, as a record's map): `since` must be this reader's read just
    // before the last one, and the reader must know what it changed. False otherwise.
    virtual bool ChangedSince(uint64_t since, uint8_t* changedMap) const;
    // The open file's path; empty when closed.
    virtual std::string GetFileName();

    // Whether the last ReadFrame that was given a picture buffer decoded the picture into it.
    bool PictureDecoded() const { return m_pictureDecoded; }

protected:
    explicit CQd10Reader(dayfile::DayFileFormat format);
    // Called when a file has been opened: what was kept of the one before is forgotten.
    virtual void Opened() {}

    // One record's data (kMaxRecordData bytes).
    uint8_t* RecordData();
    // Numbers a read that gives a picture.
    void CountPictureRead();

    dayfile::RecordLocator m_records;
    std::unique_ptr<uint8_t[]> m_data;  // made by RecordData()
    bool m_pictureDecoded = false;
    uint64_t m_pictureRead = 0;
    uint64_t m_previousPictureRead = 0;
};
