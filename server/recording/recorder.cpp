#include "server/recording/recorder.h"

#include <cstring>
#include <string>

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

unsigned TickDistance(int a, int b) {
    const int32_t d = plat::TickDiff(static_cast<plat::Tick>(a), static_cast<plat::Tick>(b));
    return d < 0 ? 0u - static_cast<unsigned>(d) : static_cast<unsigned>(d);
}

int64_t DayOf(const plat::SYSTEMTIME& t) { return dayfile::CivilDayNumber(t.wYear, t.wMonth, t.wDay); }

}  // namespace

bool RecorderSettings::Valid() const {
    if (frameRate < kMinFrameRate || frameRate > kMaxFrameRate) return false;
    if (keepDays < kMinKeepDays || keepDays > kMaxKeepDays) return false;
    if (reserveMb < 0 || folders.size() > kMaxFolders) return false;
    for (const std::string& f : folders)
        if (f.size() > kMaxFolderBytes) return false;
    return true;
}

CRecorder::CRecorder()
    : batch_(new uint8_t[kBatchBytes]()),
      coded_(new uint8_t[kFrameBytes]()),
      picture_(new uint8_t[kFrameBytes]()),
      lastTick_(static_cast<int>(plat::TickCount())) {
    for (HeldFrame& h : held_) h.pixels.reset(new uint8_t[kFrameBytes]());
    codec_.SetQuality(kQuality);
    codec_.SetKeyInterval(kKeyInterval);
    codec_.Reset();
}

CRecorder::~CRecorder() = default;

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
    boost_ = 0;
    boostCounter_ = 0;
    if (!settings_.folders.empty()) noFolderLogged_ = false;
    return static_cast<int>(in.offset());
}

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
    if (batchRecords_ > 0 && TickDistance(tick, batchFirstTick_) >= static_cast<unsigned>(kMaxBatchAgeMs))
        FlushLocked();
    if (!settings_.enabled || !frame_) return 1;
    if (NoFolderLocked()) return 1;

    const unsigned interval = 1000u / static_cast<unsigned>(settings_.frameRate + boost_);
    if (TickDistance(tick, lastTick_) < interval) return 1;

    if (boost_ > 0 && ++boostCounter_ >= 4) {
        --boost_;
        boostCounter_ = 0;
    }

    if (!settings_.continuous && postMotionFrames_ <= 0) {
        FlushLocked();
        HoldFrame(tick);
    } else {
        if (postMotionFrames_ > 0) --postMotionFrames_;
        WriteHeldFrames(tick);
        WriteFrame(frame_, plat::GetLocalTime(), tick);
    }
    lastTick_ = tick;
    return 1;
}

bool CRecorder::NoFolderLocked() {
    if (!settings_.folders.empty()) return false;
    if (!noFolderLogged_) {
        noFolderLogged_ = true;
        const std::string camera = cameraName_ ? cameraName_() : std::string();
        const std::string line = "Recording of camera " + camera + " is on, but no recording folder is set: nothing is recorded";
        AppendLogLine("Control.log", line.c_str());
    }
    return true;
}

void CRecorder::HoldFrame(int tick) {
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

void CRecorder::WriteHeldFrames(int tick) {
    // Held frames are at most one idle gate interval apart; one older than two intervals was
    // held before a pause (schedule off, camera stalled) and does not lead into this motion.
    const unsigned maxAge = 2u * (1000u / static_cast<unsigned>(settings_.frameRate));
    while (heldCount_ > 0) {
        HeldFrame& h = held_[heldFirst_];
        if (TickDistance(tick, h.tick) <= maxAge) WriteFrame(h.pixels.get(), h.time, h.tick);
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
    header.nextOffset = static_cast<uint64_t>(batchBytes_ + kHeaderBytes + bytes);
    std::memcpy(batch_.get() + batchBytes_, &header, sizeof header);
    std::memcpy(batch_.get() + batchBytes_ + kHeaderBytes, coded_.get(), static_cast<size_t>(bytes));
    if (batchRecords_ == 0) {
        batchFirstTick_ = tick;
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

void CRecorder::FlushLocked() {
    if (batchRecords_ > 0) {
        const std::string camera = cameraName_ ? cameraName_() : std::string();
        const std::vector<std::string>& folders = settings_.folders;
        std::string path;
        int ok = 0;
        std::string folder;
        if (folders.size() == 1) {
            ok = GetRecordFilePath(folders[0], camera, path, static_cast<uint64_t>(batchBytes_),
                                   settings_.keepDays, 1, settings_.reserveMb);
            folder = folders[0];
        } else if (folders.size() >= 2) {
            ok = GetRecordFilePathMulti(folders, camera, currentFolder_, path, static_cast<uint64_t>(batchBytes_),
                                        settings_.keepDays, 1, settings_.reserveMb);
            if (currentFolder_ >= 0 && static_cast<size_t>(currentFolder_) < folders.size())
                folder = folders[static_cast<size_t>(currentFolder_)];
            else
                ok = 0;
        }
        // The chosen folder's day file of the date the records bear, which differs from
        // today's when the batch is appended just after midnight.
        if (ok) ok = CRecordFile::AppendQd20Records(dayfile::DayFilePath(folder, camera, batchTime_),
                                                    batch_.get(), batchRecords_, batchBytes_);
        if (!ok && !dropLogged_) {
            const std::string line = "Recording of camera " + camera +
                                     ": a batch could not be written (no folder with room, or a write failed) and was dropped";
            AppendLogLine("Control.log", line.c_str());
        }
        dropLogged_ = !ok;
    }
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();  // the next batch starts with a key frame
}

int CRecorder::Start() {
    std::lock_guard<std::mutex> hold(lock_);
    currentFolder_ = 0;
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();
    return 1;
}

int CRecorder::Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    FlushLocked();
    currentFolder_ = 0;
    boost_ = 0;
    boostCounter_ = 0;
    settings_.folders.clear();
    return 1;
}

int CRecorder::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    batchBytes_ = 0;
    batchRecords_ = 0;
    codec_.Reset();
    return 1;
}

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

void CRecorder::OnScheduleOff() { Flush(); }

RecorderSettings CRecorder::GetSettings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
}

bool CRecorder::SetSettings(const RecorderSettings& settings) {
    if (!settings.Valid()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
    if (!settings_.folders.empty()) noFolderLogged_ = false;
    return true;
}

int CRecorder::GetBoost() const {
    std::lock_guard<std::mutex> hold(lock_);
    return boost_;
}
