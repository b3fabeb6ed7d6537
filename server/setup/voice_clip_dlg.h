#pragma once
// The voice clip tab of the alarm pages: records a spoken message from a sound input, plays
// it back and saves it as a WAV file that the voice call tab can then name. It keeps no
// camera state; the recording lives as long as the dialog.
#include <string>

#include "platform/audio/wave_format.h"
#include "platform/audio/wave_recorder.h"
#include "platform/ui/dialog.h"

class CVoiceClipDlg : public plat::Dialog {
public:
    // PCM, one channel, 8,000 samples a second, 16 bits: what voice modems play.
    static plat::WaveFormat SoundFormat() { return plat::PcmFormat(8000, 1, 16); }

    explicit CVoiceClipDlg(plat::Wnd* parent = nullptr);
    ~CVoiceClipDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnDestroy() override;
    // Enter and Escape do nothing: a tab never closes itself.
    void OnOK() override {}
    void OnCancel() override {}

    bool IsRecording() const { return recording_; }

private:
    void OnRecord();
    void OnStop();
    void OnPlay();
    void OnSave();
    // Enables the buttons and shows the length for the recording or the idle state.
    void SetControls();

    CWaveRecorder recorder_;
    bool recording_ = false;
    bool hasDevices_ = false;
};
