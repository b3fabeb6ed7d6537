/*
 * Holds one server's account, the viewer's stored settings and sixteen camera channels, and passes
 * the host's timer calls on to every channel. The constructor builds all channels at once, so
 * GetChannel can index any of them from the start. Connect fills a missing user name from the
 * address book and copies the address and account into each channel's live profile. It then
 * reloads channel and session settings and reopens the command connection. Each Save method writes
 * only its own group of profile keys.
 */
#include "viewer_session.h"

#include "webcontrol/addressbook/server_book.h"

namespace okarin {

// layout_ reads its stored layout through profile_, which works because profile_ is declared
// before layout_ and is therefore built first.
CViewerSession::CViewerSession(SessionHost& host, const std::string& profileKey, CWavePlayer::OutputMaker outputs)
    : waveOutputMaker(std::move(outputs)),
      host_(host),
      profile_(profileKey),
      layout_(profile_.GetInt("DisplayType", "DisplayType", 0)),
      commands_(host) {
    for (int i = 0; i < kChannels; ++i) channels_[static_cast<size_t>(i)] = std::make_unique<CCameraChannel>(*this, i);
}

CViewerSession::~CViewerSession() {
    commands_.Close();
    // The channels are destroyed while every other member of the session is still alive.
    for (auto& channel : channels_) channel.reset();
}

bool CViewerSession::AccountFromAddressBook() {
    for (const ServerEntry& entry : ServerBook::Load(profile_)) {
        // Only an entry for exactly this address with a non-empty user name counts; the first such
        // entry wins.
        if (entry.address != serverAddress || entry.userName.empty()) continue;
        userName = entry.userName;
        password = entry.password;
        return true;
    }
    return false;
}

void CViewerSession::Connect() {
    // The command connection is closed before the account and settings change, and reopened with
    // the new address at the end.
    commands_.Close();
    // The guest account is off on a server by default: an account the user keeps for this
    // server in the address book is tried first.
    if (userName.empty()) AccountFromAddressBook();
    for (auto& channel : channels_) {
        channel->live.RemoteIPAddr = serverAddress;
        channel->live.Name = userName;
        channel->live.Password = password;
        channel->LoadSettings(changeGroup);
    }
    LoadSettings();
    commands_.Connect(serverAddress);
}

void CViewerSession::ReloadChannels() {
    for (auto& channel : channels_) channel->LoadSettings(changeGroup);
}

void CViewerSession::SendCommand(const std::string& text) { commands_.SendText(text); }

void CViewerSession::PollVideo() {
    for (auto& channel : channels_) channel->PollVideo();
}

void CViewerSession::PollAudio() {
    for (auto& channel : channels_) channel->PollAudio();
}

void CViewerSession::DrawChannel(int channel) { host_.DrawChannel(channel); }

void CViewerSession::RedrawAll() {
    for (int i = 0; i < kChannels; ++i) DrawChannel(i);
}

void CViewerSession::LoadSettings() {
    audioChannelIndex = profile_.GetInt("", "AudioIndex", 0);
    audioOn = profile_.GetInt("", "Audio", 0);
    alarmBeepOn = profile_.GetInt("", "Alarm", 0);
    localRecordingOn = profile_.GetInt("", "Rec", 0);
    recordFolder = profile_.GetString("", "RecPath", "");
    clockX = profile_.GetInt("", "ZoomOutDlgPx", 514);
    clockY = profile_.GetInt("", "ZoomOutDlgPy", 427);
}

void CViewerSession::SaveAudioSettings() {
    profile_.WriteInt("", "AudioIndex", audioChannelIndex);
    profile_.WriteInt("", "Audio", audioOn);
    profile_.WriteInt("", "Alarm", alarmBeepOn);
}

void CViewerSession::SaveRecordSettings() {
    profile_.WriteInt("", "Rec", localRecordingOn);
    profile_.WriteString("", "RecPath", recordFolder);
}

void CViewerSession::SaveClockPosition() {
    profile_.WriteInt("", "ZoomOutDlgPx", clockX);
    profile_.WriteInt("", "ZoomOutDlgPy", clockY);
}

void CViewerSession::RequestBeep(plat::Tick now) {
    // The first request always beeps; later ones wait kBeepGapMs, e.g. requests at 0, 400 and 1100
    // ms beep at 0 and 1100.
    if (beeped_ && plat::TicksSince(now, lastBeep_) < kBeepGapMs) return;
    beeped_ = true;
    lastBeep_ = now;
    host_.Beep();
}

void CViewerSession::AudioOffEverywhere() {
    for (auto& channel : channels_) channel->current().Audio = 0;
}

}  // namespace okarin
