#pragma once
// One of the viewer's sixteen channels: three connection profiles and the mode that picks
// one, its TCP 912 and TCP 914 connections with their polls and time-outs, the decoded
// picture, the status shown in its cell, the alarm time, and its sound decoder and player.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection_profile.h"
#include "lib/codec/frame_codec_header.h"
#include "platform/base/systime.h"
#include "platform/base/tick.h"

namespace plat {
class Profile;
}

namespace okarin {

class AudioLink;
class CAviRecorder;
class CViewerSession;
class VideoLink;
class CWavePlayer;

class CCameraChannel {
public:
    static constexpr size_t kFrameBytes = ::kFrameBytes;
    static constexpr size_t kPcmBytes = 230400;
    static constexpr uint32_t kVideoTimeoutMs = 15000;
    static constexpr uint32_t kAudioTimeoutMs = 6000;
    static constexpr uint32_t kAlarmShowMs = 9999;

    enum Status { kNormal = 0, kNoCamera = 1, kLoginRefused = 2, kNoReply = 3 };
    enum Mode { kLive = 1, kChangeServer = 2, kPlayback = 3 };

    CCameraChannel(CViewerSession& session, int index);
    ~CCameraChannel();
    CCameraChannel(const CCameraChannel&) = delete;
    CCameraChannel& operator=(const CCameraChannel&) = delete;

    int index() const { return index_; }
    CViewerSession& session() { return session_; }

    void LoadSettings(int group);
    void SaveSettings(int group);
    // Stores the live profile's alarm and audio switches.
    void SaveLiveProfile();
    // Stores the mode and the local recording switch.
    void SaveStatus();
    void SelectProfile();

    void PollVideo();
    void PollAudio();

    // Reply entry points of the connections.
    void OnVideoFrame(const std::string& name, int32_t alarmFlag, const plat::SYSTEMTIME& time);
    void OnVideoNoFrame(int32_t replyChannel);
    void OnVideoReplyDone();
    void OnAudioData(const uint8_t* gsm, size_t bytes);
    void SetLiveName(const std::string& name);
    void SetAlarm(bool on);
    void SetFrameTime(const plat::SYSTEMTIME& time);
    // Hands the picture to the channel's AVI recorder.
    void WriteAviFrame();
    // Ends the channel's AVI file, so the next picture starts a new one.
    void StopAvi();
    CAviRecorder& aviRecorder() { return *avi_; }

    bool HasPicture() const { return hasPicture_ != 0; }
    const std::string& GetName() const { return current_->CameraName; }
    uint8_t* GetFrame() { return frame_.data(); }
    // Whoever changes the picture says so here, with the blocks it changed (kBlockMapBytes,
    // block rows in the picture's memory order, as a frame's header has them), or null for
    // the whole picture. Each change counts one on.
    void PictureChanged(const uint8_t* changedMap);
    uint64_t PictureChanges() const { return pictureChanges_; }
    // The blocks changed since the picture of count `since`, into `changedMap`: known when it
    // is this picture (none) or the one before it (the last change's). False otherwise.
    bool ChangedSince(uint64_t since, uint8_t* changedMap) const;
    const plat::SYSTEMTIME& GetFrameTime() const { return frameTime_; }
    // True for up to 10 s after the last reply that carried the alarm flag; asks the session
    // for the beep when this channel's settings want one.
    bool IsAlarmActive(plat::Tick now);

    int status = kNormal;
    int mode = kLive;
    int aviRecord = 0;
    int blink = 0;
    ConnectionProfile live, changeServer, playback;
    const ConnectionProfile& current() const { return *current_; }
    ConnectionProfile& current() { return *current_; }

    bool videoConnected() const { return videoConnected_; }
    bool audioConnected() const { return audioConnected_; }
    VideoLink* video() { return video_.get(); }
    AudioLink* audio() { return audio_.get(); }
    // Whether a failed connect of this channel goes to the log: the first of a run of
    // failures does, the tries after it until a connection is made do not (each try is a
    // new link, so the channel keeps this).
    bool TakeConnectFailureToLog() { return !std::exchange(connectFailureLogged_, true); }
    void ConnectionMade() { connectFailureLogged_ = false; }
    CWavePlayer& player() { return *player_; }
    // Bytes of PCM the last audio reply gave (for tests and the meter of a dialog).
    size_t lastDecodedBytes() const { return lastDecoded_; }

    // A failure shown to the user once until this channel's settings change; later ones go
    // to the log only.
    void ReportOnce(const std::string& text);

private:
    CViewerSession& session_;
    const int index_;
    ConnectionProfile* current_ = &live;
    std::vector<uint8_t> frame_;
    uint64_t pictureChanges_ = 0;
    bool lastChangeKnown_ = false;
    uint8_t lastChange_[kBlockMapBytes] = {};
    std::vector<uint8_t> pcm_;
    plat::SYSTEMTIME frameTime_{};
    int hasPicture_ = 0;
    plat::Tick alarmTime_;
    std::unique_ptr<VideoLink> video_;
    bool videoConnected_ = false;
    plat::Tick lastReply_ = 0;
    std::unique_ptr<AudioLink> audio_;
    bool audioConnected_ = false;
    plat::Tick lastAudio_ = 0;
    std::unique_ptr<CWavePlayer> player_;
    std::unique_ptr<CAviRecorder> avi_;
    size_t lastDecoded_ = 0;
    bool messageShown_ = false;
    bool connectFailureLogged_ = false;
};

}  // namespace okarin
