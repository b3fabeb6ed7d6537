#include "server/channels/camera.h"

#include <cstring>
#include <system_error>
#include <vector>

#include "platform/audio/play_sound.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"
#include "server/channels/alarm_snapshot.h"
#include "lib/persistence/log_writer.h"
#include "lib/alerts/alert_job_queue.h"

namespace {

std::string NameOfIndex(int index) {
    if (index == CCamera::kTitleChannel) return "LOGO";
    if (index == CCamera::kPlaybackChannel) return "PLAYBACK";
    return "CH" + std::to_string(index + 1);
}

int Now() { return static_cast<int>(plat::TickCount()); }

// Distance between two ticks either way round, across the 32-bit wrap.
uint32_t TickDistance(int a, int b) {
    const int32_t d = plat::TickDiff(static_cast<plat::Tick>(a), static_cast<plat::Tick>(b));
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

// `tick` less `ms`, wrapping like the tick counter.
int TickBefore(int tick, uint32_t ms) { return static_cast<int>(static_cast<plat::Tick>(tick) - ms); }

uint32_t IntervalMs(int minutes) { return static_cast<uint32_t>(minutes) * 60000u; }

}  // namespace

struct CCamera::FramePool {
    static constexpr size_t kSpares = 2;
    std::mutex lock;
    std::vector<std::unique_ptr<uint8_t[]>> spares;

    // A buffer nobody holds, to be written and then made current.
    std::unique_ptr<uint8_t[]> Take() {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!spares.empty()) {
                std::unique_ptr<uint8_t[]> b = std::move(spares.back());
                spares.pop_back();
                return b;
            }
        }
        return std::unique_ptr<uint8_t[]>(new uint8_t[kFrameBytes]);
    }
    // A stored frame as readers hold it: its last holder gives the buffer back.
    static SharedFrame Share(const std::shared_ptr<FramePool>& pool, std::unique_ptr<uint8_t[]> buffer) {
        return SharedFrame(buffer.release(), [pool](const uint8_t* p) {
            std::unique_ptr<uint8_t[]> owned(const_cast<uint8_t*>(p));
            std::lock_guard<std::mutex> hold(pool->lock);
            if (pool->spares.size() < kSpares) pool->spares.push_back(std::move(owned));
        });
    }
};

CCamera::CCamera(int index)
    : name_(NameOfIndex(index)),
      framePool_(std::make_shared<FramePool>()),
      members_([this] { return GetName(); }) {
    // A grey of its own per channel until the first frame arrives.
    std::unique_ptr<uint8_t[]> first = framePool_->Take();
    std::memset(first.get(), 16 * ((index + 2) % 16), kFrameBytes);
    frame_ = FramePool::Share(framePool_, std::move(first));
    const int armed = ArmedAlarmTick(Now());
    lastAlarm_ = armed;
    lastAlarmAction_ = armed;
    // The detectors and the recorder read the frame being evaluated: a shared frame, which
    // never changes while it is held, so capture stores the next frames meanwhile.
    evaluated_ = frame_;
    SetEvaluatedFrame();
    members_.recorder.SetCameraName([this] { return GetName(); });
}

CCamera::~CCamera() { Stop(); }

int CCamera::ArmedAlarmTick(int now) const { return TickBefore(now, IntervalMs(alarmInterval_.load()) + 1); }

int CCamera::Load(const uint8_t* data, size_t size) {
    CameraSettingsBlob blob;
    const int used = blob.Parse(data, size);
    if (used == 0) return 0;
    const CameraBlobValues& v = blob.Values();

    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    enabled_ = v.enabled;
    if (v.enabled == 0) return used;
    members_.StopAll();
    const auto order = members_.InBlobOrder();
    for (size_t i = 0; i < order.size(); ++i) {
        // Parse loaded the same bytes into emptied members, so the stopped members take them.
        const std::span<const uint8_t> part = blob.MemberBlob(static_cast<int>(i));
        order[i]->Load(part.data(), part.size());
    }
    alarmBorder_ = v.alarmBorder;
    alarmInterval_ = v.alarmInterval;
    color_ = v.color;
    alarmSound_ = v.alarmSound;
    shown_ = v.shown;
    {
        std::lock_guard<std::mutex> text(textLock_);
        name_ = v.name;
        soundFile_ = v.soundFile;
    }
    members_.StartAll();
    lastAlarmAction_ = ArmedAlarmTick(Now());
    EvaluateNextFrame();
    return used;
}

CameraBlobValues CCamera::CurrentValues() const {
    CameraBlobValues v;
    v.enabled = enabled_;
    v.alarmBorder = alarmBorder_;
    v.alarmInterval = alarmInterval_;
    v.color = color_;
    v.alarmSound = alarmSound_;
    v.shown = shown_;
    std::lock_guard<std::mutex> text(textLock_);
    v.name = name_;
    if (v.alarmSound != 0) v.soundFile = soundFile_;
    return v;
}

int CCamera::Save(uint8_t* data, size_t capacity) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    return CameraSettingsBlob::Write(data, capacity, CurrentValues(), members_);
}

int CCamera::Process(int) {
    if (EvaluationDue(Now())) frameEvent_.Pulse();
    return 1;
}

bool CCamera::EvaluationDue(int now) const {
    if (evaluateNext_.load(std::memory_order_acquire)) return true;
    const auto at = [](int t) { return static_cast<plat::Tick>(t); };
    return plat::TickDiff(at(now), at(nextEvaluation_.load(std::memory_order_relaxed))) >= 0 ||
           plat::TickDiff(at(now), at(evaluatedAt_.load(std::memory_order_relaxed))) < 0;
}

void CCamera::EvaluateNextFrame() { evaluateNext_.store(true, std::memory_order_release); }

void CCamera::NoteNextEvaluation(int tick, bool recordOn, bool alarmOn) {
    plat::Tick next = static_cast<plat::Tick>(tick) + kMaxEvaluationGapMs;
    const auto earlier = [&next](int t) {
        if (plat::TickDiff(static_cast<plat::Tick>(t), next) < 0) next = static_cast<plat::Tick>(t);
    };
    if (recordOn) {
        earlier(members_.recordMotion.NextCheckTick());
        int frame = 0;
        if (members_.recorder.NextFrameTick(&frame)) earlier(frame);
    }
    if (alarmOn) earlier(members_.alarmMotion.NextCheckTick());
    evaluatedAt_.store(tick, std::memory_order_relaxed);
    nextEvaluation_.store(static_cast<int>(next), std::memory_order_relaxed);
    evaluateNext_.store(false, std::memory_order_release);
}

int CCamera::Start() {
    std::lock_guard<std::mutex> thread(threadLock_);
    if (alarmThread_.joinable()) return 0;
    {
        std::lock_guard<std::recursive_mutex> hold(settingsLock_);
        const int armed = ArmedAlarmTick(Now());
        lastAlarmAction_ = armed;
        lastAlarm_ = armed;
        members_.recorder.Start();
        EvaluateNextFrame();
    }
    stopEvent_.Reset();
    try {
        alarmThread_ = std::thread(&CCamera::AlarmThread, this);
    } catch (const std::system_error&) {
        return 0;
    }
    return 1;
}

int CCamera::Stop() {
    int waited = 0;
    {
        // The thread goes first, without the settings lock (it may be waiting for it), so
        // no frame reaches the recorder once it is stopped.
        std::lock_guard<std::mutex> thread(threadLock_);
        if (alarmThread_.joinable()) {
            stopEvent_.Set();
            alarmThread_.join();
            waited = 1;
        }
    }
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    members_.recorder.Stop();
    return waited;
}

int CCamera::Reset() {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    return members_.recorder.Reset();
}

void CCamera::SetJobQueue(CAlertJobQueue* queue) { jobQueue_ = queue; }

void CCamera::StoreFrame(const uint8_t* frame) {
    // Written outside the lock into a buffer no reader has: readers wait only for the swap.
    std::unique_ptr<uint8_t[]> buffer = framePool_->Take();
    std::memcpy(buffer.get(), frame, kFrameBytes);
    MakeCurrent(std::move(buffer));
}

uint64_t CCamera::MakeCurrent(std::unique_ptr<uint8_t[]> buffer) {
    SharedFrame next = FramePool::Share(framePool_, std::move(buffer));
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> hold(frameLock_);
        frame_.swap(next);
        frameShared_ = false;
        number = frameNumber_.fetch_add(1, std::memory_order_release) + 1;
    }
    // `next` now holds the frame before, given back once its last reader lets go.
    return number;
}

uint64_t CCamera::ChangeFrame(const std::function<void(uint8_t*)>& change) {
    {
        std::lock_guard<std::mutex> hold(frameLock_);
        if (!frameShared_) {
            // Every other reader reads under this lock. The camera made the buffer writable
            // (FramePool::Take); it is held as const only to be shared.
            change(const_cast<uint8_t*>(frame_.get()));
            return frameNumber_.fetch_add(1, std::memory_order_release) + 1;
        }
    }
    // A reader may hold the current buffer: the next frame is made in a buffer of its own.
    uint64_t number = 0;
    const SharedFrame current = ShareFrame(&number);
    std::unique_ptr<uint8_t[]> buffer = framePool_->Take();
    std::memcpy(buffer.get(), current.get(), kFrameBytes);
    change(buffer.get());
    return MakeCurrent(std::move(buffer));
}

uint64_t CCamera::CopyFrame(uint8_t* out) const {
    std::lock_guard<std::mutex> hold(frameLock_);
    std::memcpy(out, frame_.get(), kFrameBytes);
    return frameNumber_.load(std::memory_order_relaxed);
}

CCamera::SharedFrame CCamera::ShareFrame(uint64_t* number) const {
    std::lock_guard<std::mutex> hold(frameLock_);
    *number = frameNumber_.load(std::memory_order_relaxed);
    frameShared_ = true;
    return frame_;
}

CCamera::FrameView CCamera::GetFrame() const {
    // Which buffer is current is read under the lock the view keeps.
    std::unique_lock<std::mutex> hold(frameLock_);
    const uint8_t* data = frame_.get();
    return FrameView(std::move(hold), data);
}

void CCamera::AlarmThread() {
    const std::vector<plat::Event*> events{&stopEvent_, &frameEvent_};
    // A frame pulsed while the previous one is still evaluated is not evaluated.
    while (plat::Event::WaitAny(events, plat::kInfinite) == 1) EvaluateAlarm(Now());
}

void CCamera::EvaluateAlarm(int tick) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    CRecorder& recorder = members_.recorder;
    // Most frames are read by nobody: the detectors look twice a second and the recorder at
    // its own rate. The current frame is taken only when one of them will read it.
    if (members_.recordMotion.ChecksAt(tick) || members_.alarmMotion.ChecksAt(tick) || recorder.TakesFrameAt(tick)) {
        uint64_t number = 0;
        evaluated_ = ShareFrame(&number);
        SetEvaluatedFrame();
    }

    const RecorderSettings rec = recorder.GetSettings();
    // A disabled camera never records, whatever its recorder still holds (a refused or
    // disabled configuration leaves the recorder's settings as they were).
    const bool recordOn = enabled_ != 0 && CScheduleTable::IsOn(members_.recordSchedule.Process(tick));
    bool recordMotion = false;
    if (recordOn) {
        if (rec.continuous) lastRecordingTick_ = tick;
        recordMotion = members_.recordMotion.Process(tick) != 0;
        recorder.Process(tick);
    } else if (recordScheduleOn_) {
        // The recorder is not called again until the schedule turns on; what it gathered
        // must not wait for that.
        recorder.OnScheduleOff();
    }
    recordScheduleOn_ = recordOn;
    if (recordMotion && !rec.continuous) {
        lastRecordingTick_ = tick;
        if (rec.enabled) {
            recorder.SetPostMotionFrames(CRecorder::kPostMotionFrames);
            recorder.BoostFrameRate();
        }
    }

    const bool alarmOn = CScheduleTable::IsOn(members_.alarmSchedule.Process(tick));
    const bool alarm = alarmOn && members_.alarmMotion.Process(tick) != 0;
    NoteNextEvaluation(tick, recordOn, alarmOn);
    if (alarm) RaiseAlarm(tick);
}

void CCamera::SetEvaluatedFrame() {
    members_.recordMotion.SetFrameSource(evaluated_.get());
    members_.alarmMotion.SetFrameSource(evaluated_.get());
    members_.recorder.SetFrameSource(evaluated_.get());
}

void CCamera::RaiseAlarm(int tick) {
    lastAlarm_ = tick;
    if (alarmSound_ != 0) {
        const std::string sound = GetSoundFile();
        if (!sound.empty()) plat::PlaySoundFile(sound);  // a file that cannot play stays silent
    }
    if (TickDistance(tick, lastAlarmAction_) < IntervalMs(alarmInterval_)) return;
    const std::string line = "Alarm...Name:" + GetName();
    AppendLogLine("Alarm.log", line.c_str());
    PostAlarmJobs();
    lastAlarmAction_ = tick;
}

void CCamera::PostAlarmJobs() {
    if (jobQueue_.load() == nullptr) return;
    if (members_.pagerJob.IsEnabled()) PostJob(members_.pagerJob.Clone());
    if (members_.voiceCallJob.IsEnabled()) PostJob(members_.voiceCallJob.Clone());
    if (members_.alarmNotifyJob.IsEnabled()) PostJob(members_.alarmNotifyJob.Clone());
    if (members_.mailJob.IsEnabled()) {
        // Without a picture there is nothing to mail; the other jobs went out all the same.
        std::string path = WriteAlarmSnapshot(evaluated_.get());
        if (!path.empty()) {
            std::unique_ptr<CMailAlertJob> mail = members_.mailJob.Clone();
            mail->SetAlarm(plat::TimeNow(), std::move(path), GetName());
            PostJob(std::move(mail));
        }
    }
}

void CCamera::PostJob(std::unique_ptr<CAlertJob> job) {
    if (CAlertJobQueue* queue = jobQueue_.load()) queue->Post(std::move(job));
}

std::string CCamera::CaptureAlarmSnapshot() const {
    std::unique_ptr<uint8_t[]> frame(new uint8_t[kFrameBytes]);
    CopyFrame(frame.get());
    return WriteAlarmSnapshot(frame.get());
}

bool CCamera::IsAlarmActive(int tick) const { return TickDistance(tick, lastAlarm_) < kAlarmActiveMs; }

bool CCamera::IsRecordingActive(int tick) const {
    return TickDistance(tick, lastRecordingTick_) < kRecordingActiveMs;
}

void CCamera::SetAlarmActive(bool active) {
    const int now = Now();
    lastAlarm_ = active ? now : TickBefore(now, kAlarmActiveMs + 1);
}

void CCamera::ResetLastAlarmAction() { lastAlarmAction_ = ArmedAlarmTick(Now()); }

std::string CCamera::GetName() const {
    std::lock_guard<std::mutex> text(textLock_);
    return name_;
}

bool CCamera::SetName(const std::string& name) {
    if (name.size() > CameraBlobValues::kMaxText) return false;
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    std::lock_guard<std::mutex> text(textLock_);
    name_ = name;
    return true;
}

int CCamera::SetEnabled(int enabled) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    EvaluateNextFrame();
    return enabled_.exchange(enabled);
}

int CCamera::SetShown(int shown) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    return shown_.exchange(shown);
}

void CCamera::SetAlarmBorder(int border) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    alarmBorder_ = border;
}

bool CCamera::SetAlarmInterval(int minutes) {
    if (minutes < CameraBlobValues::kMinAlarmInterval || minutes > CameraBlobValues::kMaxAlarmInterval) return false;
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    alarmInterval_ = minutes;
    return true;
}

void CCamera::SetColor(uint32_t color) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    color_ = color;
}

void CCamera::SetAlarmSound(int sound) {
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    alarmSound_ = sound;
}

std::string CCamera::GetSoundFile() const {
    std::lock_guard<std::mutex> text(textLock_);
    return soundFile_;
}

bool CCamera::SetSoundFile(const std::string& path) {
    if (path.size() > CameraBlobValues::kMaxText) return false;
    std::lock_guard<std::recursive_mutex> hold(settingsLock_);
    std::lock_guard<std::mutex> text(textLock_);
    soundFile_ = path;
    return true;
}
