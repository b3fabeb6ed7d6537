#pragma once
// The model behind the viewer dialog: one server with its account, sixteen camera channels,
// the layout of the video area and the TCP 81 command connection. Runs on the thread of its
// host's loop; the only other threads are the channels' sound players.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "camera_channel.h"
#include "command_link.h"
#include "layout_model.h"
#include "platform/profile/profile.h"
#include "session_host.h"
#include "wave_player.h"
#include "webcontrol/record/avi_frame_writer.h"

namespace okarin {

class CViewerSession {
public:
    static constexpr int kChannels = 16;
    static constexpr uint32_t kBeepGapMs = 1000;

    // `profileKey`: where the control's settings live. `outputs` opens the sound output of
    // every block played (empty: the platform's).
    CViewerSession(SessionHost& host, const std::string& profileKey, CWavePlayer::OutputMaker outputs = {});
    ~CViewerSession();
    CViewerSession(const CViewerSession&) = delete;
    CViewerSession& operator=(const CViewerSession&) = delete;

    void Connect();
    void ReloadChannels();
    void SendCommand(const std::string& text);
    void PollVideo();
    void PollAudio();
    void DrawChannel(int channel);
    void RedrawAll();
    CCameraChannel& GetChannel(int index) { return *channels_[static_cast<size_t>(index)]; }
    LayoutModel& layout() { return layout_; }
    CommandLink& commands() { return commands_; }
    SessionHost& host() { return host_; }
    plat::Profile& profile() { return profile_; }

    void LoadSettings();
    void SaveAudioSettings();
    void SaveRecordSettings();
    void SaveClockPosition();

    // The alarm beep of every channel drawn in alarm, at most once a second however many
    // cells are drawn.
    void RequestBeep(plat::Tick now);
    // Turns the audio of every channel's current profile off (not stored).
    void AudioOffEverywhere();

    std::string serverAddress;
    std::string userName;
    std::string password;
    int changeGroup = 0;
    int audioChannelIndex = 0;
    int audioOn = 0;
    int alarmBeepOn = 0;
    int localRecordingOn = 0;
    std::string recordFolder;
    int clockX = 514;
    int clockY = 427;
    CWavePlayer::OutputMaker waveOutputMaker;
    // Makes the AVI writers of the channels' recorders (empty: the platform's video writer).
    std::function<std::unique_ptr<AviFrameWriter>()> aviWriterMaker;

private:
    // The account of the address book entry for the session's server, when there is one.
    bool AccountFromAddressBook();

    SessionHost& host_;
    plat::Profile profile_;
    LayoutModel layout_;
    CommandLink commands_;
    std::array<std::unique_ptr<CCameraChannel>, kChannels> channels_;
    bool beeped_ = false;
    plat::Tick lastBeep_ = 0;
};

}  // namespace okarin
