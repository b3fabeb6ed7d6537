#pragma once
// The thread that puts a recorder's finished batches into the day files. The alarm thread
// only hands a batch over (a pointer move under a short lock); choosing the folder,
// purging, appending and syncing run here, so a slow or stalled disk never holds up
// capture, the alarm step or drawing.
//
// Batches are written in the order they were handed over. Stop writes every batch still
// queued before it joins the thread, so a batch handed over is never lost on a clean stop.
// While the disk cannot keep up, at most kMaxQueued batches wait; one more is dropped (and
// logged) rather than letting memory grow without bound. A recorder that stops hands its
// last batches with Keep, which queues them whatever the queue holds: a stop hands at most
// one batch per camera, and what was received is never dropped for want of room.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CBatchWriter {
public:
    static constexpr size_t kMaxQueued = 8;

    // What one append needs, copied when the batch is handed over, so the recorder's
    // settings may change (or Stop may empty the folder list) while it waits.
    struct Batch {
        std::unique_ptr<uint8_t[]> bytes;
        int size = 0;
        int records = 0;
        int64_t firstTime = 0;  // time of the oldest record (seconds), names the day file
        std::string camera;
        std::vector<std::string> folders;
        int keepDays = 0;
        int reserveMb = 0;
    };

    // Batch buffers are `bufferBytes` long. `due` is called on the writer's thread, without the writer's lock held, when the
    // deadline set by SetDeadline passes: the recorder then hands over its batch even if
    // no frame arrives to do it.
    CBatchWriter(size_t bufferBytes, std::function<void()> due);
    ~CBatchWriter();
    CBatchWriter(const CBatchWriter&) = delete;
    CBatchWriter& operator=(const CBatchWriter&) = delete;

    // Queues a batch; false when the queue is full and the batch was dropped.
    bool Hand(Batch batch);
    // Queues a batch however many wait (the last batches of a stop).
    void Keep(Batch batch);
    // A buffer for the next batch: one that a finished append gave back, or a new one.
    std::unique_ptr<uint8_t[]> TakeBuffer();
    // Calls `due` once the steady clock reaches `when`; a later call replaces the deadline.
    void SetDeadline(std::chrono::steady_clock::time_point when);
    void ClearDeadline();
    // The next append of several folders starts from the first folder again.
    void ResetFolder();
    // Waits until every batch handed over so far is written (or dropped).
    void WaitIdle();
    // Writes what is queued and joins the thread; Hand after Stop writes on the caller.
    void Stop();

    // Test seam: runs before each append on the writer thread (a slow disk, for tests).
    static void SetBeforeWriteForTest(std::function<void()> hook);

private:
    void Run();
    void Write(Batch& batch);
    // Queues under the lock held by `hold`; once stopped, writes on the caller instead.
    void Queue(std::unique_lock<std::mutex>& hold, Batch& batch);

    std::function<void()> due_;
    const size_t bufferBytes_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Batch> queue_;
    std::vector<std::unique_ptr<uint8_t[]>> spare_;
    bool writing_ = false;
    bool stopping_ = false;
    bool hasDeadline_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    bool resetFolder_ = false;
    // Used by the writer thread only (and by Stop after the join).
    int currentFolder_ = 0;
    bool dropLogged_ = false;
    std::string continuedIn_;  // the day file last written
    bool fullLogged_ = false;
    std::thread thread_;
};
