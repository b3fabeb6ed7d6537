#pragma once
// What the viewer knows about the recordings it has open: up to sixteen day files, one per
// pane, each read by its own recording reader; the common time range over them; finding a
// file's frame by time; the pane layouts. Every file opened here comes from the user and is
// read as untrusted input: counts are held to the index, pictures to the frame buffers.
// Qt-free; used on the UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/dayfiles/frame_info.h"
#include "lib/layouts/pane_layouts.h"

class CQd10Reader;

// Bytes of one pane's picture: 320x240 top-down RGB.
inline constexpr int kPanePictureWidth = 320;
inline constexpr int kPanePictureHeight = 240;
inline constexpr int kPanePictureBytes = kPanePictureWidth * kPanePictureHeight * 3;

struct PlaybackEntry {
    std::unique_ptr<CQd10Reader> reader;  // null while the entry is free
    FrameInfo header{};                   // header of the frame read last
    uint8_t* frameBuffer = nullptr;       // kPanePictureBytes, owned by the main window
    // Where the picture read last is when not in frameBuffer: the reader's own buffer.
    const uint8_t* readerPicture = nullptr;
    std::string label;
    std::string overlayText;  // the time overlay when drawn; a snapshot's default name
    bool shown = false;
    int zoomWidth = kPanePictureWidth, zoomHeight = kPanePictureHeight;
    int channel = 0;
    int kind = 0;  // kQd10ReaderKind or kQd20ReaderKind
    uint32_t frameCount = 0;
    int currentFrame = 0;  // -1: the time shown lies before the file's first frame
    int pictureWidth = 0, pictureHeight = 0;
    int paneX = 0, paneY = 0;
    int zoomX = 0, zoomY = 0;
    int paneWidth = 0, paneHeight = 0;

    // The picture read last (kPanePictureBytes).
    const uint8_t* Picture() const { return readerPicture ? readerPicture : frameBuffer; }
    bool Contains(int x, int y) const {
        return x >= paneX && x < paneX + paneWidth && y >= paneY && y < paneY + paneHeight;
    }
};

class CPlaybackManager {
public:
    static constexpr int kEntries = kMostPanes;
    // Below this span the range is widened to a whole day from its start.
    static constexpr uint32_t kShortestSpan = 5;
    static constexpr uint32_t kDaySpan = 86400;

    // Called with the path of a file that could not be opened ("Open File error") and why,
    // as the end of a sentence that begins with the file's name ("is a symbolic link").
    using OpenErrorHandler = std::function<void(const std::string& path, const std::string& why)>;

    CPlaybackManager();
    ~CPlaybackManager();
    CPlaybackManager(const CPlaybackManager&) = delete;
    CPlaybackManager& operator=(const CPlaybackManager&) = delete;

    void SetOpenErrorHandler(OpenErrorHandler handler) { m_onOpenError = std::move(handler); }

    // Zeroes readers, buffers, flags, counts, positions; zoom windows whole.
    void Reset();
    // Makes the reader of the first free entry (old or current format by the file's magic)
    // and returns its index; -1 when all are in use.
    int FindFreeEntry(const std::string& path);
    // Opens one file into the first free entry; its index, or -1 (all in use: silently; the
    // file cannot be opened: the error handler, and nothing else changes).
    int OpenFile(const std::string& path);
    int CountOpen() const;
    bool AnyOpen() const;
    // The last frame of the entry's file whose time is not later than `time` (seconds since
    // 1970 of local-time fields); -1 before the first frame or without frames.
    int FindFrameByTime(int entry, int64_t time);
    // Applies a layout and returns its pane count; another id changes nothing and is
    // returned unchanged.
    int SetLayout(int layoutId);
    // Closes every reader; labels, counts, positions and the range stay.
    void CloseAll();

    // Reads the entry's current frame: its header into the entry, its picture (when
    // `picture`) into the frame buffer or the reader's own (the entry's Picture() tells). A
    // picture that is not 320x240 is never decoded into the buffer. True when the header was
    // read.
    bool ReadCurrentFrame(int entry, bool picture);
    // Exchanges what belongs to the two entries' files; panes, shown flags and zoom windows
    // stay where they are.
    void SwapFiles(int a, int b);
    // The first shown entry with a reader whose pane holds the point; -1 for none.
    int EntryAt(int x, int y) const;

    PlaybackEntry& Entry(int i) { return m_entries[i]; }
    const PlaybackEntry& Entry(int i) const { return m_entries[i]; }
    int64_t RangeStart() const { return m_rangeStart; }
    int64_t RangeEnd() const { return m_rangeEnd; }
    uint32_t RangeSpan() const { return m_rangeSpan; }

private:
    // FindFreeEntry for a file whose magic was read already.
    int FreeEntryFor(bool qd10);
    // Frames of the entry's file that can be looked up: the head's count held to the index.
    int UsableFrames(int entry);
    // The time of frame k from its header; false when it cannot be read or is no date.
    bool FrameTime(int entry, int k, int64_t* time);
    // The same as seconds of local date and time fields (LocalFieldSeconds), for comparisons.
    bool FrameFieldTime(int entry, int k, int64_t* time);
    void WidenRange(bool first, int64_t from, int64_t to);

    PlaybackEntry m_entries[kEntries];
    int64_t m_rangeStart = 0;
    int64_t m_rangeEnd = 0;
    uint32_t m_rangeSpan = 0;
    // Whether a readable file has set the range since a file last opened into entry 0.
    bool m_rangeSet = false;
    OpenErrorHandler m_onOpenError;
};

// The pane's position in its file as the overlay shows it: current / count x 100 with "%f",
// cut to five characters, then "%" ("99.00%", "0.000%"); "0.000%" without frames.
std::string PositionText(int currentFrame, uint32_t frameCount);
// "%02d/%02d %02d:%02d:%02d": month, day, hour, minute, second.
std::string FrameTimeText(const FrameInfo& header);
