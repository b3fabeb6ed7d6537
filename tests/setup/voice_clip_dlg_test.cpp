// The voice clip tab through the modal hook: which buttons each state allows and what the
// length reads, recording from a stand-in microphone, a saved message that lands whole at
// the chosen path, and recordings that are cancelled or never saved leaving no file behind.
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../audio/tone_wave_in.h"
#include "alert_tab_fixture.h"
#include "platform/audio/play_sound.h"
#include "platform/audio/wave_clip.h"
#include "platform/audio/wave_device.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/setup/voice_clip_dlg.h"
#include "temp_dir.h"
#include "ui_support.h"

namespace {

using tone_wave_in::ToneWaveIn;

struct Enabled {
    bool device, record, stop, play, save;
    bool operator==(const Enabled&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Enabled& e) {
    return out << "device " << e.device << " record " << e.record << " stop " << e.stop << " play " << e.play
               << " save " << e.save;
}

class VoiceClipTab : public ::testing::Test {
protected:
    VoiceClipTab() {
        kova_test::UseEnglishLibrary();
        // Nothing is heard from a test.
        plat::ForceNullAudioDevices(true);
        tempBefore = kova_test::FilesIn(TempFolder());
    }
    ~VoiceClipTab() override {
        plat::StopSound();
        plat::SetWaveInFactoryForTest(nullptr);
        plat::SetWaveInDeviceNamesForTest(std::nullopt);
        plat::ForceNullAudioDevices(false);
        unsetenv("KOVA_NULL_AUDIO");
    }

    static std::string TempFolder() {
        const char* t = std::getenv("TMPDIR");
        return t && *t ? t : "/tmp";
    }

    // Two sound inputs; each recording hears `bytes` of tone and then nothing.
    void Microphones(size_t bytes) {
        plat::SetWaveInDeviceNamesForTest(std::vector<std::string>{"Desk microphone", "Headset"});
        plat::SetWaveInFactoryForTest([this, bytes](int device, const plat::WaveFormat& format) {
            openedDevice = device;
            openedFormat = format;
            given.clear();
            done = false;
            return std::make_unique<ToneWaveIn>(bytes, &given, &done);
        });
    }

    void Run(const std::function<void(CVoiceClipDlg&)>& act) {
        alert_tab_test::Run<CVoiceClipDlg>(IDD_VOICE_CLIP, dlg, script, act);
    }

    static Enabled State(const CVoiceClipDlg& d) {
        return {d.IsDlgItemEnabled(IDC_CLIP_DEVICE), d.IsDlgItemEnabled(IDC_CLIP_RECORD),
                d.IsDlgItemEnabled(IDC_CLIP_STOP), d.IsDlgItemEnabled(IDC_CLIP_PLAY), d.IsDlgItemEnabled(IDC_CLIP_SAVE)};
    }

    // Records until the microphone has given all it had, then stops.
    void RecordAll(CVoiceClipDlg& d) {
        d.ClickDlgButton(IDC_CLIP_RECORD);
        ASSERT_TRUE(d.IsRecording());
        while (!done) std::this_thread::yield();
        d.ClickDlgButton(IDC_CLIP_STOP);
    }

    kova_test::TempDir dir;
    std::vector<std::string> tempBefore;
    std::vector<uint8_t> given;
    std::atomic<bool> done{false};
    int openedDevice = -1;
    plat::WaveFormat openedFormat;
    CVoiceClipDlg dlg;
    plat::ModalScript script;
};

TEST_F(VoiceClipTab, WithoutASoundInputNothingCanBeRecorded) {
    plat::ForceNullAudioDevices(false);
    setenv("KOVA_NULL_AUDIO", "1", 1);
    Run([&](CVoiceClipDlg& d) {
        EXPECT_EQ(d.GetItemCount(IDC_CLIP_DEVICE), 0);
        EXPECT_EQ(State(d), (Enabled{false, false, false, false, false}));
        EXPECT_EQ(d.GetDlgItemText(IDC_CLIP_LENGTH), "Not Record");
        d.ClickDlgButton(IDC_CLIP_RECORD);
        EXPECT_FALSE(d.IsRecording());
    });
}

// Idle, recording, idle again with what was recorded: the buttons each state allows and the
// length in whole seconds of 16,000 bytes.
TEST_F(VoiceClipTab, EachStateAllowsItsButtonsAndShowsTheLength) {
    struct Case {
        size_t bytes;
        const char* length;
    };
    const std::vector<Case> cases = {{40000, "2 Second"}, {15998, "0 Second"}, {16000, "1 Second"}, {80000, "5 Second"}};
    Microphones(0);
    Run([&](CVoiceClipDlg& d) {
        EXPECT_EQ(alert_tab_test::Items(d, IDC_CLIP_DEVICE), (std::vector<std::string>{"Desk microphone", "Headset"}));
        EXPECT_EQ(d.GetCurSel(IDC_CLIP_DEVICE), 0);
        EXPECT_EQ(State(d), (Enabled{true, true, false, false, false}));
        EXPECT_EQ(d.GetDlgItemText(IDC_CLIP_LENGTH), "Not Record");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.length);
            Microphones(c.bytes);
            d.ChooseItem(IDC_CLIP_DEVICE, 1);
            d.ClickDlgButton(IDC_CLIP_RECORD);
            EXPECT_EQ(State(d), (Enabled{true, false, true, false, false}));
            EXPECT_EQ(d.GetDlgItemText(IDC_CLIP_LENGTH), "Recording...");
            ASSERT_TRUE(d.IsRecording());
            while (!done) std::this_thread::yield();
            d.ClickDlgButton(IDC_CLIP_STOP);
            EXPECT_EQ(openedDevice, 1) << "the input chosen in the list";
            EXPECT_EQ(openedFormat.channels, 1);
            EXPECT_EQ(openedFormat.samplesPerSec, 8000u);
            EXPECT_EQ(openedFormat.bitsPerSample, 16);
            EXPECT_EQ(State(d), (Enabled{true, true, false, true, true}));
            EXPECT_EQ(d.GetDlgItemText(IDC_CLIP_LENGTH), c.length);
        }
        alert_tab_test::PressKeys(d, IDC_CLIP_RECORD);
    });
}

TEST_F(VoiceClipTab, AStartThatFailsStaysIdle) {
    plat::SetWaveInDeviceNamesForTest(std::vector<std::string>{"Desk microphone"});
    plat::SetWaveInFactoryForTest([](int, const plat::WaveFormat&) { return std::unique_ptr<plat::WaveIn>(); });
    Run([&](CVoiceClipDlg& d) {
        d.ClickDlgButton(IDC_CLIP_RECORD);
        EXPECT_FALSE(d.IsRecording());
        EXPECT_EQ(State(d), (Enabled{true, true, false, false, false}));
        EXPECT_EQ(d.GetDlgItemText(IDC_CLIP_LENGTH), "Not Record");
    });
}

// The saved file is the recording, whole, under the chosen name and nothing else; playing
// it leaves nothing in the temporary folder.
TEST_F(VoiceClipTab, ASavedMessageLandsInPlace) {
    Microphones(40000);
    const std::string path = dir.file("front door.wav");
    Run([&](CVoiceClipDlg& d) {
        RecordAll(d);
        d.ClickDlgButton(IDC_CLIP_PLAY);
        script.File(path);
        d.ClickDlgButton(IDC_CLIP_SAVE);
        EXPECT_EQ(script.pending(), 0u);
    });
    EXPECT_EQ(kova_test::FilesIn(dir.path()), std::vector<std::string>{"front door.wav"});
    WaveClip clip;
    ASSERT_TRUE(clip.Read(path)) << clip.LastError();
    EXPECT_TRUE(IsVoiceCallFormat(clip.fileFormat)) << "the voice call tab takes it";
    EXPECT_EQ(clip.samples, given);
    EXPECT_EQ(kova_test::FilesIn(TempFolder()), tempBefore);
}

TEST_F(VoiceClipTab, ARecordingNotSavedLeavesNothingBehind) {
    Microphones(40000);
    Run([&](CVoiceClipDlg& d) {
        RecordAll(d);
        script.File("");
        d.ClickDlgButton(IDC_CLIP_SAVE);
        // A folder that is not there: the user is told in the library's words, and nothing
        // is written.
        {
            kova_test::TranslatedStrings words({{IDS_CLIP_SAVE_FAILED, "Nicht gespeichert: %s"}});
            script.File(dir.file("gone/message.wav")).MessageBox(0, plat::IDOK);
            d.ClickDlgButton(IDC_CLIP_SAVE);
        }
        EXPECT_EQ(script.pending(), 0u) << "the failure is told";
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().text, "Nicht gespeichert: " + dir.file("gone/message.wav"));
        // A new recording, still running when the tab goes.
        d.ClickDlgButton(IDC_CLIP_RECORD);
        EXPECT_TRUE(d.IsRecording());
    });
    EXPECT_FALSE(dlg.IsRecording()) << "ending the tab ends the recording";
    EXPECT_TRUE(kova_test::FilesIn(dir.path()).empty());
    EXPECT_EQ(kova_test::FilesIn(TempFolder()), tempBefore);
}

}  // namespace
