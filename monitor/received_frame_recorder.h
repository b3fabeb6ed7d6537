#pragma once
// Keeps what the monitoring client receives from a site in local day files of the format the
// server writes, so the recorded-file viewer opens them. Each camera's frames are coded as
// the server's recorder codes them (a key frame, then changed blocks) at JPEG quality 75
// and gathered in a batch that begins with a key frame. The site's frames arrive as the
// blocks that changed: only those blocks are coded again, straight from the camera's
// bottom-up blue-green-red picture into the files' form (top-down RGB) with no picture of
// its own, where comparing and converting whole pictures cost more than the decoding of
// the frame. A batch goes to the day file of its
// camera when it is full, when its camera's name or the day changes, when it is older than
// kFlushSeconds, or on Flush. Choosing the file, purging and appending run on a writer
// thread of their own, so the thread that receives never waits for the disk.
//
// Threads: Record and Flush on one thread (the client's); the writer thread of its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/codec/block_frame_codec.h"

class CBatchWriter;

class CReceivedFrameRecorder {
public:
    static constexpr int kQuality = 75;
    static constexpr int kKeepDays = 3;
    static constexpr int kCameras = 16;
    static constexpr size_t kBatchBytes = 1024 * 1024;
    static constexpr int kFlushSeconds = 5;

    CReceivedFrameRecorder();
    // Writes every batch gathered, then joins the writer.
    ~CReceivedFrameRecorder();
    CReceivedFrameRecorder(const CReceivedFrameRecorder&) = delete;
    CReceivedFrameRecorder& operator=(const CReceivedFrameRecorder&) = delete;

    // `dib` is camera `channel`'s 320x240 bottom-up frame (230,400 bytes); `camera` its name
    // from the site, which only ever becomes one clean file-name component of a day file
    // inside `folder`; `now` the local time stamped on the record (seconds since 1970).
    // `changedBlocks` (kBlockMapBytes, as a received frame's header gives it, in the DIB's
    // own block order) holds the blocks that changed since the channel's previous frame
    // given here; null when unknown (every block is taken as changed).
    // A frame in which no block changed is kept only when the camera has no record of the
    // same second yet: a still camera's day file gets one record a second, so the viewer's
    // clock moves, and no copies of the same picture.
    // True when the frame is in its camera's batch, or left out as unchanged.
    bool Record(const std::string& folder, int channel, const std::string& camera, const uint8_t* dib, int64_t now,
                const uint8_t* changedBlocks = nullptr);
    // Hands every camera's batch to the writer, which keeps them all (a stop: the connection
    // or the call ended, or the program ends).
    void Flush();
    // Flush, then waits until the writer has written everything handed over.
    void FlushAndWait();
    // Keeps every frame, changed or not (the bench's baseline).
    void SetKeepUnchanged(bool keep) { m_bKeepUnchanged = keep; }
    // Waits until the writer has written everything handed over so far.
    void WaitWritten();
    // The day file the last batch handed over goes to (empty before any).
    const std::string& LastFile() const { return m_lastFile; }
    // Records camera `channel` has put into its batches so far, and unchanged frames it
    // left out (any thread).
    uint64_t RecordsTaken(int channel) const;
    uint64_t UnchangedLeftOut(int channel) const;

private:
    struct Camera {
        CBlockFrameCodec coder;
        std::unique_ptr<uint8_t[]> batch;
        int bytes = 0;
        int records = 0;
        std::atomic<uint64_t> taken{0};  // read by any thread
        std::atomic<uint64_t> leftOut{0};
        int64_t lastRecord = 0;  // the time of the camera's last record
        int64_t firstTime = 0;
        std::string name;
        std::string folder;
        // The last frame given was coded: the next frame's changed blocks are all it needs.
        bool current = false;
    };
    // `keep`: the writer queues the batch whatever waits (a stop), else it may drop it.
    void Hand(Camera& c, bool keep = false);
    // The blocks to code in the files' block order into `map`: the changed blocks of the
    // DIB's order turned top-down, or all when the camera's last frame is not known.
    static void ChangedBlocks(Camera& c, const uint8_t* changedBlocks, uint8_t* map);

    std::unique_ptr<CBatchWriter> m_pWriter;
    std::array<Camera, kCameras> m_cameras;
    std::string m_lastFile;
    bool m_bKeepUnchanged = false;
};
