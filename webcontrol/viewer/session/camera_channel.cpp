/*
 * Keeps one viewer channel's connection profiles (live, change-server and playback) and loads and
 * saves them in the profile store. It also holds the frame, PCM and AVI output that the links
 * feed. PollVideo and PollAudio are called repeatedly: each builds a new link while its connected
 * flag is off, and clears the flag after its time-out so the next poll reconnects. Replies come
 * back through OnVideoFrame, OnVideoNoFrame, OnVideoReplyDone and OnAudioData, which set status,
 * alarm and frame time and have the session redraw the cell. SelectProfile picks the profile for
 * the mode and clears both flags.
 */
#include "camera_channel.h"

#include <algorithm>
#include <cstring>

#include "audio_link.h"
#include "gsm_decoder.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "video_link.h"
#include "webcontrol/record/avi_recorder.h"
#include "viewer_log.h"
#include "viewer_session.h"
#include "wave_player.h"

namespace okarin {

namespace {

std::string Numbered(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// For group 2 and field "Name" the section is CameraInfo\ChangeServer2\Name.
std::string GroupSection(int group, const char* field) {
    return Numbered("CameraInfo\\ChangeServer%d\\", group) + field;
}

}  // namespace

CCameraChannel::CCameraChannel(CViewerSession& session, int index)
    : session_(session),
      index_(index),
      frame_(kFrameBytes, 0),
      pcm_(kPcmBytes, 0),
      alarmTime_(plat::TickCount() - 60001),
      player_(std::make_unique<CWavePlayer>(session.waveOutputMaker)) {
    // The recorder gets three callbacks. The first makes its file writer, the second stamps each
    // frame through the session's host, and the third reports text: to ReportOnce when the user is
    // to be told, else only to the log.
    avi_ = std::make_unique<CAviRecorder>(
        index,
        // Asked when a file opens, so a maker the session is given later still counts.
        [this] { return session_.aviWriterMaker ? session_.aviWriterMaker() : MakeVideoFileWriter(); },
        [this](uint8_t* dib, const AviFrameSource& source) { session_.host().StampAviFrame(dib, source); },
        [this](const std::string& text, bool tellUser) {
            if (tellUser)
                ReportOnce(text);
            else
                ViewerLog("Channel " + std::to_string(index_ + 1) + ": " + text);
        });
}

CCameraChannel::~CCameraChannel() {
    // The recorder's thread finishes the file before the channel goes.
    avi_.reset();
    video_.reset();
    audio_.reset();
    // The worker is joined before the channel's buffers go.
    player_->Stop();
    player_.reset();
}

void CCameraChannel::LoadSettings(int group) {
    plat::Profile& profile = session_.profile();
    // The status and the record flag share the key CameraStatus<n>, each in its own section, with
    // n the zero-based index.
    mode = profile.GetInt("CameraInfo\\CameraStatus", Numbered("CameraStatus%d", index_), kLive);
    aviRecord = profile.GetInt("CameraInfo\\Rec", Numbered("CameraStatus%d", index_), 0);

    // A live account that was never set falls back to the guest name with no password.
    if (live.Name.empty()) {
        live.Name = kGuestName;
        live.Password.clear();
    }
    live.Audio = profile.GetInt("CameraInfo\\Live\\Audio", Numbered("CameraName%d", index_), 0);
    live.Alarm = profile.GetInt("CameraInfo\\Live\\Alarm", Numbered("CameraName%d", index_), 0);
    live.CameraIndex = index_;

    changeServer.CameraName = profile.GetString(GroupSection(group, "CameraName"), Numbered("CameraName%d", index_));
    changeServer.RemoteIPAddr =
        profile.GetString(GroupSection(group, "RemoteIPAddr"), Numbered("RemoteIPAddr%d", index_));
    changeServer.Name = profile.GetString(GroupSection(group, "Name"), Numbered("Name%d", index_));
    // A stored password that cannot be turned back matches nothing: it is left empty.
    changeServer.Password =
        plat::Unprotect(profile.GetString(GroupSection(group, "Password"), Numbered("Password%d", index_)))
            .value_or(std::string());
    changeServer.CameraIndex = profile.GetInt(GroupSection(group, "CameraIndex"), Numbered("CameraIndex%d", index_), 0);
    // Alarm and Audio share the CameraIndex<n> key in their group's sections.
    changeServer.Alarm = profile.GetInt(GroupSection(group, "Alarm"), Numbered("CameraIndex%d", index_), 0);
    changeServer.Audio = profile.GetInt(GroupSection(group, "Audio"), Numbered("CameraIndex%d", index_), 0);

    // Playback goes to the live server with the live account: a server whose guest account
    // is off refuses the guest.
    playback = ConnectionProfile{};
    // Only the account and address of the playback profile come from live; the camera index and
    // name are fixed.
    playback.CameraIndex = kPlaybackCameraIndex;
    playback.CameraName = "PLAYBACK";
    playback.Name = live.Name;
    playback.Password = live.Password;
    playback.RemoteIPAddr = live.RemoteIPAddr;
    // Comes last, so current_ points at a profile for the mode just loaded and the links
    // reconnect.
    SelectProfile();
}

void CCameraChannel::SaveSettings(int group) {
    SaveStatus();
    SaveLiveProfile();
    plat::Profile& profile = session_.profile();
    profile.WriteString(GroupSection(group, "CameraName"), Numbered("CameraName%d", index_), changeServer.CameraName);
    profile.WriteString(GroupSection(group, "RemoteIPAddr"), Numbered("RemoteIPAddr%d", index_),
                        changeServer.RemoteIPAddr);
    profile.WriteString(GroupSection(group, "Name"), Numbered("Name%d", index_), changeServer.Name);
    // Never stored in the clear: without a key the password is not stored at all.
    profile.WriteString(GroupSection(group, "Password"), Numbered("Password%d", index_),
                        plat::Protect(changeServer.Password).value_or(std::string()));
    profile.WriteInt(GroupSection(group, "CameraIndex"), Numbered("CameraIndex%d", index_), changeServer.CameraIndex);
    profile.WriteInt(GroupSection(group, "Alarm"), Numbered("CameraIndex%d", index_), changeServer.Alarm);
    profile.WriteInt(GroupSection(group, "Audio"), Numbered("CameraIndex%d", index_), changeServer.Audio);
    SelectProfile();
}

void CCameraChannel::SaveLiveProfile() {
    plat::Profile& profile = session_.profile();
    profile.WriteInt("CameraInfo\\Live\\Audio", Numbered("CameraName%d", index_), live.Audio);
    profile.WriteInt("CameraInfo\\Live\\Alarm", Numbered("CameraName%d", index_), live.Alarm);
}

void CCameraChannel::SaveStatus() {
    plat::Profile& profile = session_.profile();
    profile.WriteInt("CameraInfo\\CameraStatus", Numbered("CameraStatus%d", index_), mode);
    profile.WriteInt("CameraInfo\\Rec", Numbered("CameraStatus%d", index_), aviRecord);
}

void CCameraChannel::SelectProfile() {
    switch (mode) {
    case kChangeServer: {
        const ConnectionProfile& c = changeServer;
        // A change-server profile whose address, camera name, account and password are all empty
        // counts as unset, and the live profile is used.
        const bool empty = c.RemoteIPAddr.empty() && c.CameraName.empty() && c.Name.empty() && c.Password.empty();
        current_ = empty ? &live : &changeServer;
        break;
    }
    case kPlayback:
        current_ = &playback;
        break;
    default:
        // Only an edited stored value gives another mode: it shows the live camera.
        current_ = &live;
        break;
    }
    videoConnected_ = false;
    audioConnected_ = false;
    // Clearing these makes the next polls build links to the selected profile and lets ReportOnce
    // show the user one message again.
    messageShown_ = false;
}

void CCameraChannel::PollVideo() {
    const plat::Tick now = plat::TickCount();
    // Rebuilding the connection blacks out the picture and counts that as a change with no block
    // map. ChangedSince then returns false, and the renderer draws the whole cell again.
    if (!videoConnected_) {
        lastReply_ = now;
        std::fill(frame_.begin(), frame_.end(), 0);
        PictureChanged(nullptr);
        video_.reset();
        video_ = std::make_unique<VideoLink>(*this, session_.host());
        hasPicture_ = 0;
        // The cell shows the cleared picture at once, with only the status text a cell
        // without a picture has: the old picture's time and mode label go with it.
        session_.DrawChannel(index_);
        // An attempt that cannot start counts as a connection without replies: the cell
        // shows "Connect Failed" after the time-out and the next attempt follows then.
        video_->Start(current_->RemoteIPAddr);
        videoConnected_ = true;
    }
    video_->SendRequest(false);
    // Each finished reply moves lastReply_ on through OnVideoReplyDone. After kVideoTimeoutMs
    // without one, the cell shows "Connect Failed" and the next poll reconnects. Resetting
    // lastReply_ here keeps this to once per time-out.
    if (plat::TicksSince(now, lastReply_) > kVideoTimeoutMs) {
        lastReply_ = now;
        status = kNoReply;
        session_.DrawChannel(index_);
        videoConnected_ = false;
    }
}

void CCameraChannel::PollAudio() {
    // Sound is polled only when the profile's Audio is 1; any other value leaves an existing audio
    // link untouched.
    if (current_->Audio != 1) return;
    const plat::Tick now = plat::TickCount();
    if (!audioConnected_) {
        lastAudio_ = now;
        audio_.reset();
        audio_ = std::make_unique<AudioLink>(*this, session_.host());
        audio_->Start(current_->RemoteIPAddr);
        audioConnected_ = true;
    }
    audio_->SendRequest(false);
    // Only a reply with sound moves lastAudio_ on (in OnAudioData), so an empty reply counts as
    // silence toward this time-out.
    if (plat::TicksSince(now, lastAudio_) > kAudioTimeoutMs) {
        lastAudio_ = now;
        audioConnected_ = false;
    }
}

// The name, alarm and time are set before the redraw, so the cell shows this frame's texts; only
// then is the frame passed to the recorder.
void CCameraChannel::OnVideoFrame(const std::string& name, int32_t alarmFlag, const plat::SYSTEMTIME& time) {
    SetLiveName(name);
    SetAlarm(alarmFlag != 0);
    SetFrameTime(time);
    status = kNormal;
    session_.DrawChannel(index_);
    WriteAviFrame();
}

void CCameraChannel::WriteAviFrame() {
    AviFrameSource source;
    // Every frame goes to the recorder. recordOn needs both the session's switch and the channel's
    // own flag.
    source.recordOn = session_.localRecordingOn != 0 && aviRecord != 0;
    source.folder = session_.recordFolder;
    source.mode = mode;
    source.cameraName = GetName();
    source.time = frameTime_;
    source.frame = frame_.data();
    avi_->WriteFrame(source);
}

void CCameraChannel::PictureChanged(const uint8_t* changedMap) {
    // A null map means the changed blocks are unknown, so no partial redraw can follow this
    // change.
    ++pictureChanges_;
    lastChangeKnown_ = changedMap != nullptr;
    if (changedMap) std::memcpy(lastChange_, changedMap, kBlockMapBytes);
}

// With since equal to the count, nothing changed and the map is all zero. With exactly one change
// whose map is known, that map is copied. Any other gap returns false and the caller draws the
// whole cell; for example, since 5 against a count of 7.
bool CCameraChannel::ChangedSince(uint64_t since, uint8_t* changedMap) const {
    if (since == pictureChanges_) {
        std::memset(changedMap, 0, kBlockMapBytes);
        return true;
    }
    if (since + 1 != pictureChanges_ || !lastChangeKnown_) return false;
    std::memcpy(changedMap, lastChange_, kBlockMapBytes);
    return true;
}

void CCameraChannel::StopAvi() { avi_->Stop(); }

void CCameraChannel::OnVideoNoFrame(int32_t replyChannel) {
    // A reply channel of -1 means the login was refused, and the profile's own camera index means
    // no camera there. Any other index leaves the status as it was but still redraws.
    if (replyChannel == -1)
        status = kLoginRefused;
    else if (replyChannel == current_->CameraIndex)
        status = kNoCamera;
    session_.DrawChannel(index_);
}

void CCameraChannel::OnVideoReplyDone() { lastReply_ = plat::TickCount(); }

void CCameraChannel::OnAudioData(const uint8_t* gsm, size_t bytes) {
    if (bytes == 0) return;  // no sound: does not count as audio, shows nothing
    lastAudio_ = plat::TickCount();
    CGsmDecoder decoder;
    std::string error;
    // lastDecoded_ receives how much PCM was decoded, which Play is given. On failure the error
    // goes to ReportOnce and nothing plays.
    if (!decoder.Convert(gsm, bytes, pcm_.data(), pcm_.size(), &lastDecoded_, &error)) {
        ReportOnce(error);
        return;
    }
    player_->Play(pcm_.data(), lastDecoded_, "Audio Input", plat::PcmFormat(8000, 1, 16));
}

void CCameraChannel::SetLiveName(const std::string& name) {
    // Only live mode copies the server's camera name into the live profile; other modes keep their
    // stored names.
    if (mode == kLive) live.CameraName = name;
}

void CCameraChannel::SetAlarm(bool on) {
    const plat::Tick now = plat::TickCount();
    alarmTime_ = on ? now : now - 10001;
}

void CCameraChannel::SetFrameTime(const plat::SYSTEMTIME& time) {
    frameTime_ = time;
    hasPicture_ = 1;
}

bool CCameraChannel::IsAlarmActive(plat::Tick now) {
    // While the alarm shows, each check asks the session for a beep if the mode calls for one.
    // Live needs the session's beep switch and the profile's flag; change-server needs only the
    // flag; playback never beeps.
    if (plat::TickDiff(now, alarmTime_) > static_cast<int32_t>(kAlarmShowMs)) return false;
    const bool beep = (mode == kLive && session_.alarmBeepOn && current_->Alarm == 1) ||
                      (mode == kChangeServer && current_->Alarm == 1);
    if (beep) session_.RequestBeep(now);
    return true;
}

void CCameraChannel::ReportOnce(const std::string& text) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    ViewerLog("Channel " + std::to_string(index_ + 1) + ": " + line);
    if (messageShown_) return;
    messageShown_ = true;
    session_.host().ShowMessage(text);
}

}  // namespace okarin
