/*
 * Runs a camera's recorder. Process, called once per frame step, encodes the shared frame and
 * appends records to the batch_ buffer. It hands full, aged or date-changing batches to the
 * CBatchWriter thread. In motion-only recording, up to two recent frames are held and written
 * ahead of the first frame once post-motion frames are set; in continuous mode every due frame is
 * written. Each flush resets the codec, so the next batch opens with a key frame. Every public
 * method takes lock_, and the writer's timer comes back in through FlushIfDue to hand over an aged
 * batch when no frame arrives.
 */
#include "server/recording/recorder.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/base/tick.h"
#include "lib/persistence/blob.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/pictures/image_helpers.h"
#include "lib/persistence/log_writer.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/record_file.h"
#include "lib/dayfiles/record_folder.h"

namespace {

constexpr int kHeaderBytes = static_cast<int>(sizeof(Qd20FrameHeader));  // 192

// A negative difference is turned into its magnitude, for example -500 gives 500. Negating through
// unsigned keeps INT32_MIN from overflowing.
unsigned TickDistance(int a, int b) {
    const int32_t d = plat::TickDiff(static_cast<plat::Tick>(a), static_cast<plat::Tick>(b));
    return d < 0 ? 0u - static_cast<unsigned>(d) : static_cast<unsigned>(d);
}

// Dates compare as day numbers, so a batch is cut when the local date changes.
int64_t DayOf(const plat::SYSTEMTIME& t) { return dayfile::CivilDayNumber(t.wYear, t.wMonth, t.wDay); }

}  // namespace

bool RecorderSettings::Valid() const {
    if (frameRate < kMinFrameRate || frameRate > kMaxFrameRate) return false;
    if (keepDays < kMinKeepDays || keepDays > kMaxKeepDays) return false;
    // The folder count and each folder's length are capped as in Load.
    if (reserveMb < 0 || folders.size() > kMaxFolders) return false;
    for (const std::string& f : folders)
        if (f.size() > kMaxFolderBytes) return false;
    return true;
}

// The buffers are left uncleared: each is written before it is read (the batch up to its
// length, a picture and a coded frame whole), and a core makes seventeen recorders, most of
// which never record, so clearing them cost every core about 32 MB of memory writes.
CRecorder::CRecorder()
    : batch_(new uint8_t[kBatchBytes]),
      coded_(new uint8_t[kFrameBytes]),
      picture_(new uint8_t[kFrameBytes]),
      lastTick_(static_cast<int>(plat::TickCount())),
      writer_(std::make_unique<CBatchWriter>(kBatchBytes, [this] { FlushIfDue(); })) {
    for (HeldFrame& h : held_) h.pixels.reset(new uint8_t[kFrameBytes]);
    codec_.SetQuality(kQuality);
    codec_.SetKeyInterval(kKeyInterval);
    codec_.Reset();
}

CRecorder::~CRecorder() {
    // Whatever is still gathered goes to disk; the writer's thread ends before the buffers
    // and settings it may call back into.
    Flush();
    writer_->Stop();
}

void CRecorder::PublishFlagsLocked() {
    enabledFlag_.store(settings_.enabled != 0, std::memory_order_relaxed);
    continuousFlag_.store(settings_.continuous != 0, std::memory_order_relaxed);
}

// Reads into a copy of the settings, so a short or out-of-range blob returns 0 before anything
// changes. When enabled is 0, only that value is read and the other settings keep their current
// values. The folder count may be at most the room left in the list: with 3 folders already held,
// at most 13 are read. Returns the bytes consumed.
int CRecorder::Load(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    std::lock_guard<std::mutex> hold(lock_);
    RecorderSettings s = settings_;
    if (!in.ReadInt(s.enabled)) return 0;
    if (s.enabled != 0) {
        int count = 0;
        if (!in.ReadInt(s.continuous) || !in.ReadInt(s.storageMode) ||
            !in.ReadIntClamped(s.frameRate, RecorderSettings::kMinFrameRate, RecorderSettings::kMaxFrameRate) ||
            !in.ReadIntClamped(s.reserveMb, 0, INT32_MAX) ||
            !in.ReadIntClamped(s.keepDays, RecorderSettings::kMinKeepDays, RecorderSettings::kMaxKeepDays) ||
            !in.ReadIntInRange(count, 0, static_cast<int>(RecorderSettings::kMaxFolders - s.folders.size())))
            return 0;
        for (int i = 0; i < count; ++i) {
            std::string folder;
            if (!in.ReadString(folder, RecorderSettings::kMaxFolderBytes)) return 0;
            s.folders.push_back(std::move(folder));
        }
    }
    settings_ = std::move(s);
    PublishFlagsLocked();
    // Boost starts again from zero, and a later lack of folders is logged again once folders
    // exist.
    boost_ = 0;
    boostCounter_ = 0;
    if (!settings_.folders.empty()) noFolderLogged_ = false;
    return static_cast<int>(in.offset());
}

// Writes in Load's order; returns 0 when the blob did not fit.
int CRecorder::Save(uint8_t* data, size_t capacity) {
    std::lock_guard<std::mutex> hold(lock_);
    BlobWriter out(data, capacity);
    out.WriteInt(settings_.enabled);
    if (settings_.enabled != 0) {
        out.WriteInt(settings_.continuous);
        out.WriteInt(settings_.storageMode);
        out.WriteInt(settings_.frameRate);
        out.WriteInt(settings_.reserveMb);
        out.WriteInt(settings_.keepDays);
        out.WriteInt(static_cast<int>(settings_.folders.size()));
        for (const std::string& f : settings_.folders) out.WriteString(f);
    }
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

int CRecorder::Process(int tick) {
    std::lock_guard<std::mutex> hold(lock_);
    // Frames held before a pause do not lead into what follows it.
    if (hasLastCall_ && TickDistance(tick, lastCallTick_) > static_cast<unsigned>(kPauseMs))
        heldCount_ = 0;
    lastCallTick_ = tick;
    hasLastCall_ = true;
    // The age check comes before the enabled and folder checks, so a batch still goes out after
    // recording is turned off.
    if (batchRecords_ > 0 && TickDistance(tick, batchFirstTick_) >= static_cast<unsigned>(kHandOverAgeMs))
        FlushLocked();
    if (!settings_.enabled || !frame_) return 1;
    if (NoFolderLocked()) return 1;

    if (!FrameDueLocked(tick)) return 1;

    // Every fourth due frame lowers the boost by one, so a boost of 5 falls back to 0 after 20 due
    // frames without new motion.
    if (boost_ > 0 && ++boostCounter_ >= 4) {
        --boost_;
        boostCounter_ = 0;
    }

    // In motion-only recording with no post-motion frames left, the gathered batch is handed over
    // and the frame is only held. This way up to two frames from before the motion lead into its
    // recording.
    if (!settings_.continuous && postMotionFrames_ <= 0) {
        FlushLocked();
        HoldFrame(tick);
    } else {
        if (postMotionFrames_ > 0) --postMotionFrames_;
        // Held frames go first, so the records stay in time order.
        WriteHeldFrames();
        WriteFrame(frame_, plat::GetLocalTime(), tick);
    }
    // Set only for taken frames: the next frame is due one interval after this one.
    lastTick_ = tick;
    return 1;
}

bool CRecorder::FrameDueLocked(int tick) const {
    // Example: 2 frames per second with a boost of 3 gives 1000 / 5 = 200 ms.
    const unsigned interval = 1000u / static_cast<unsigned>(settings_.frameRate + boost_);
    return TickDistance(tick, lastTick_) >= interval;
}

bool CRecorder::TakesFrameAt(int tick) const {
    std::lock_guard<std::mutex> hold(lock_);
    // Uses the same conditions as Process, without its side effects (no flush, no log, no boost
    // step).
    return settings_.enabled && frame_ && !settings_.folders.empty() && FrameDueLocked(tick);
}

bool CRecorder::NextFrameTick(int* tick) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (!settings_.enabled || !frame_ || settings_.folders.empty()) return false;
    const unsigned interval = 1000u / static_cast<unsigned>(settings_.frameRate + boost_);
    *tick = static_cast<int>(static_cast<uint32_t>(lastTick_) + interval);  // wraps like the tick counter
    return true;
}

bool CRecorder::NoFolderLocked() {
    if (!settings_.folders.empty()) return false;
    if (!noFolderLogged_) {
        // Logged once; Load and SetSettings clear the flag when folders are set again.
        noFolderLogged_ = true;
        const std::string camera = cameraName_ ? cameraName_() : std::string();
        const std::string line = "Recording of camera " + camera + " is on, but no recording folder is set: nothing is recorded";
        AppendLogLine("Control.log", line.c_str());
    }
    return true;
}

void CRecorder::HoldFrame(int tick) {
    // The two buffers form a ring: when both are full, the oldest frame is dropped and its buffer,
    // which is next to fill, is overwritten. Trace from empty: frames A and B fill buffers 0 and
    // 1; C drops A, fills 0, and leaves heldFirst_ at 1 (frame B).
    if (heldCount_ == 2) {
        heldFirst_ = (heldFirst_ + 1) % 2;
        --heldCount_;
    }
    HeldFrame& h = held_[nextHeld_];
    std::memcpy(h.pixels.get(), frame_, kFrameBytes);
    h.time = plat::GetLocalTime();
    h.tick = tick;
    if (heldCount_ == 0) heldFirst_ = nextHeld_;
    ++heldCount_;
    nextHeld_ = (nextHeld_ + 1) % 2;
}

void CRecorder::WriteHeldFrames() {
    // Frames held before a pause were already dropped by Process or OnScheduleOff.
    while (heldCount_ > 0) {
        HeldFrame& h = held_[heldFirst_];
        WriteFrame(h.pixels.get(), h.time, h.tick);
        heldFirst_ = (heldFirst_ + 1) % 2;
        --heldCount_;
    }
}

bool CRecorder::EncodeFrame(FrameCodecHeader& header, int& bytes) {
    std::memset(&header, 0, sizeof header);
    bytes = 0;
    return codec_.Encode(&header, picture_.get(), coded_.get(), kFrameBytes, &bytes);
}

void CRecorder::WriteFrame(const uint8_t* frame, const plat::SYSTEMTIME& time, int tick) {
    const int64_t day = DayOf(time);
    if (batchRecords_ > 0 && day != batchDay_) FlushLocked();  // one date per day file

    // picture_ keeps the RGB pixels, so the second EncodeFrame below codes the same picture.
    DibToRgb24(kFrameWidth, kFrameHeight, frame, picture_.get());
    FrameCodecHeader coded;
    int bytes = 0;
    if (!EncodeFrame(coded, bytes)) return;
    if (batchBytes_ + kHeaderBytes + bytes >= kBatchBytes) {
        // The frame starts the next batch, coded again after the codec's reset so that this
        // batch too begins with a key frame.
        FlushLocked();
        if (!EncodeFrame(coded, bytes)) return;
    }

    Qd20FrameHeader header{};
    header.framesSinceKey = static_cast<uint8_t>(codec_.GetFramesSinceKey());
    std::memcpy(header.blockMap, coded.blockMap, sizeof header.blockMap);
    header.codedHeight = coded.codedHeight;
    header.quality = kQuality;
    header.jpegBytes = bytes;
    header.time = time;
    // nextOffset is where the next record starts within the batch.
    header.nextOffset = static_cast<uint64_t>(batchBytes_ + kHeaderBytes + bytes);
    std::memcpy(batch_.get() + batchBytes_, &header, sizeof header);
    std::memcpy(batch_.get() + batchBytes_ + kHeaderBytes, coded_.get(), static_cast<size_t>(bytes));
    // The first record fixes the batch's date, its day-file time and its hand-over deadline.
    if (batchRecords_ == 0) {
        batchFirstTick_ = tick;
        batchFirstSeen_ = std::chrono::steady_clock::now();
        // Hands the batch over in time even when no further frame comes.
        writer_->SetDeadline(batchFirstSeen_ + std::chrono::milliseconds(kHandOverAgeMs));
        batchDay_ = day;
        batchTime_ = plat::SystemTimeToTime(time);
    }
    batchBytes_ += kHeaderBytes + bytes;
    ++batchRecords_;
}

void CRecorder::Flush() {
    std::lock_guard<std::mutex> hold(lock_);
    FlushLocked();
}

void CRecorder::WaitForWrites() { writer_->WaitIdle(); }

// Called on the writer thread with the writer's lock released. The age is checked again because a
// frame may have handed the batch over since the deadline was set.
void CRecorder::FlushIfDue() {
    std::lock_guard<std::mutex> hold(lock_);
    if (batchRecords_ > 0 && std::chrono::steady_clock::now() - batchFirstSeen_ >=
                                 std::chrono::milliseconds(kHandOverAgeMs))
        FlushLocked();
}

void CRecorder::FlushLocked() {
    if (batchRecords_ > 0) {
        CBatchWriter::Batch batch;
        // The writer gets the filled buffer, and the recorder at once gets a spare or new one, so
        // batch_ is never null.
        batch.bytes = std::exchange(batch_, writer_->TakeBuffer());
        batch.size = batchBytes_;
        batch.records = batchRecords_;
        batch.firstTime = batchTime_;
        batch.camera = cameraName_ ? cameraName_() : std::string();
        // Settings are copied into the batch, so later changes, or Stop clearing the folders, do
        // not affect it.
        batch.folders = settings_.folders;
        batch.keepDays = settings_.keepDays;
        batch.reserveMb = settings_.reserveMb;
        // The deadline belongs to the batch being handed over; the next first record sets a new
        // one.
        writer_->ClearDeadline();
        // A batch that the full queue turns away is logged by the writer, and its buffer is kept
        // for reuse.
        writer_->Hand(std::move(batch));
    }
    // Runs even for an empty batch, so the codec reset always happens.
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();  // the next batch starts with a key frame
}

// Starts from an empty batch and the first folder; records gathered before are not handed over.
int CRecorder::Start() {
    std::lock_guard<std::mutex> hold(lock_);
    writer_->ResetFolder();
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();
    return 1;
}

// Once the folders are cleared, Process records nothing until Load or SetSettings provides folders
// again.
int CRecorder::Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    FlushLocked();
    writer_->ResetFolder();
    boost_ = 0;
    boostCounter_ = 0;
    settings_.folders.clear();
    return 1;
}

// Like Start, but keeps the folder position.
int CRecorder::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();
    return 1;
}

// Only the pointer is kept; Process copies from it while holding the lock.
void CRecorder::SetFrameSource(const uint8_t* frame) {
    std::lock_guard<std::mutex> hold(lock_);
    frame_ = frame;
}

void CRecorder::SetCameraName(std::function<std::string()> name) {
    std::lock_guard<std::mutex> hold(lock_);
    cameraName_ = std::move(name);
}

void CRecorder::SetPostMotionFrames(int frames) {
    std::lock_guard<std::mutex> hold(lock_);
    postMotionFrames_ = frames;
}

void CRecorder::BoostFrameRate() {
    std::lock_guard<std::mutex> hold(lock_);
    if (boost_ < kMaxBoost) ++boost_;
}

void CRecorder::OnScheduleOff() {
    std::lock_guard<std::mutex> hold(lock_);
    FlushLocked();
    heldCount_ = 0;  // frames held before the pause do not lead into what follows it
}

RecorderSettings CRecorder::GetSettings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
}

bool CRecorder::SetSettings(const RecorderSettings& settings) {
    // Checked before the lock is taken; a rejected set leaves everything as it was.
    if (!settings.Valid()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
    PublishFlagsLocked();
    if (!settings_.folders.empty()) noFolderLogged_ = false;
    return true;
}

int CRecorder::GetBoost() const {
    std::lock_guard<std::mutex> hold(lock_);
    return boost_;
}
