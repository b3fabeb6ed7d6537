// The voice call tab through the modal hook: adding, deleting and moving numbers with their
// messages, the test every message must pass (on files built byte by byte), browsing for a
// message, the checks on what may be dialled, the enabled box and a PC without modems.
#include <string>
#include <vector>

#include "../audio/wav_bytes.h"
#include "alert_tab_fixture.h"
#include "lib/alerts/voice_dial_alarm.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/setup/voice_dial_alarm_dlg.h"
#include "temp_dir.h"
#include "ui_support.h"

namespace {

using alert_tab_test::Items;
using namespace wav_bytes;

// These are the controls that follow the enable box. All of them are enabled while the box is
// checked, disabled when it is cleared, and disabled when the PC has no modems.
const std::vector<int> kFollowers = {IDC_VOICE_MODEM, IDC_VOICE_NUMBER,  IDC_VOICE_CLIP, IDC_VOICE_BROWSE,
                                     IDC_VOICE_ENTRIES, IDC_VOICE_UP, IDC_VOICE_DOWN, IDC_VOICE_ADD, IDC_VOICE_DELETE};

// Each test starts with an enabled job on modem "Spare" that calls two numbers with the same
// playable message. The job is handed to the dialog before the tab is shown.
class VoiceTab : public ::testing::Test {
protected:
    VoiceTab() {
        kova_test::UseEnglishLibrary();
        // This message is mono, 8,000 Hz and 16-bit, with a data chunk whose declared size matches
        // the 3,200 bytes written. That is the one kind of message the tests below accept.
        good = Clip("hello.wav", Riff({FormatChunk(1, 1, 8000, 16), DataChunk(3200, 3200)}));
        // SetSettings reports success as a bool, and the entries keep the order given.
        EXPECT_TRUE(job.SetSettings({"Spare", {{"5550100", good}, {"5550200", good}}}));
        job.SetEnabled(true);
        dlg.SetJob(&job);
    }

    // Writes the bytes under `name` in the test's folder and returns the full path. It uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros need a function that returns void.
    std::string Clip(const std::string& name, const Bytes& bytes) {
        EXPECT_TRUE(kova_test::WriteWholeFile(dir.file(name), std::string(bytes.begin(), bytes.end())));
        return dir.file(name);
    }
    void Run(const std::function<void(CVoiceDialAlarmDlg&)>& act) {
        alert_tab_test::Run<CVoiceDialAlarmDlg>(IDD_VOICE_DIAL_ALARM, dlg, script, act);
    }
    // Takes the same path as a user: fill both fields, then press Add.
    static void Add(CVoiceDialAlarmDlg& d, const std::string& number, const std::string& clip) {
        d.SetDlgItemText(IDC_VOICE_NUMBER, number);
        d.SetDlgItemText(IDC_VOICE_CLIP, clip);
        d.ClickDlgButton(IDC_VOICE_ADD);
    }

    kova_test::TempDir dir;
    // Two modems are listed. The dialog shows the name before "=", so "Spare" sits at index 1 and
    // "Office modem" at index 0.
    alert_tab_test::ModemList modems{"Office modem = /dev/ttyS90 data voice\nSpare = /dev/ttyS91 data voice\n"};
    std::string good;
    CVoiceDialAlarm job;
    CVoiceDialAlarmDlg dlg;
    plat::ModalScript script;
};

TEST_F(VoiceTab, AddDeleteAndMoveDecideTheOrderOfTheCalls) {
    const std::string other = Clip("other.wav", Riff({FormatChunk(1, 1, 8000, 16), DataChunk(16000, 16000)}));
    Run([&](CVoiceDialAlarmDlg& d) {
        EXPECT_EQ(Items(d, IDC_VOICE_MODEM), (std::vector<std::string>{"Office modem", "Spare"}));
        EXPECT_EQ(d.GetCurSel(IDC_VOICE_MODEM), 1) << "the job's modem is shown";
        EXPECT_EQ(Items(d, IDC_VOICE_ENTRIES), (std::vector<std::string>{"5550100", "5550200"}));
        Add(d, "5550300", other);
        Add(d, "5550100", other);  // that number is listed: nothing, and no message
        Add(d, "5550400", good);   // the same message for another number
        Add(d, "5550500", "");     // no message: nothing
        Add(d, "", good);
        // `shown` records every modal request made so far, so a message box from any of the five
        // adds would fail here.
        for (const plat::ModalRequest& shown : script.shown())
            EXPECT_NE(shown.kind, plat::ModalKind::MessageBox) << "no message for a listed or half-typed entry";
        EXPECT_EQ(Items(d, IDC_VOICE_ENTRIES),
                  (std::vector<std::string>{"5550100", "5550200", "5550300", "5550400"}));

        alert_tab_test::MoveAtTheEdges(d, IDC_VOICE_ENTRIES, IDC_VOICE_UP, IDC_VOICE_DOWN);
        d.ClickDlgButton(IDC_VOICE_UP);
        d.SetCurSel(IDC_VOICE_ENTRIES, 3);
        d.ClickDlgButton(IDC_VOICE_DELETE);
        // Drags the entry at index 2 to the top of the list.
        plat::DragListItem(d, IDC_VOICE_ENTRIES, 2, 0);
        EXPECT_EQ(Items(d, IDC_VOICE_ENTRIES), (std::vector<std::string>{"5550400", "5550200", "5550100"}));
        // The new modem choice lives only in the dialog until StoreToJob copies it.
        d.ChooseItem(IDC_VOICE_MODEM, 0);
        EXPECT_EQ(job.GetSettings().entries.size(), 2u) << "the camera's job waits for StoreToJob";
        d.StoreToJob();
    });
    EXPECT_TRUE(job.IsEnabled());
    const VoiceDialSettings stored = job.GetSettings();
    EXPECT_EQ(stored.modem, "Office modem");
    // 5550300 was the only entry using the other message, and it is the one gone. All three stored
    // entries therefore carry the fixture's message, in the order the list shows.
    EXPECT_EQ(stored.entries, (std::vector<VoiceEntry>{{"5550400", good}, {"5550200", good}, {"5550100", good}}));
}

// Only mono 8,000 Hz 16-bit sound can go into a call; anything else, or a file that is not
// a whole WAV file, is refused with the message and nothing is added.
TEST_F(VoiceTab, MessagesAVoiceModemCannotPlayAreRefused) {
    const Bytes pcm = FormatChunk(1, 1, 8000, 16);
    Bytes cutFormat(pcm.begin(), pcm.begin() + 16);
    plat::AppendLe32(cutFormat, 0);  // a "fmt " chunk that claims 16 bytes and is followed by 4
    // Each case pairs a label with a path. "missing file" is never written, so its path names
    // nothing.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"stereo", Clip("stereo.wav", Riff({FormatChunk(1, 2, 8000, 16), DataChunk(100, 100)}))},
        {"11025 Hz", Clip("fast.wav", Riff({FormatChunk(1, 1, 11025, 16), DataChunk(100, 100)}))},
        {"8 bits", Clip("eight.wav", Riff({FormatChunk(1, 1, 8000, 8), DataChunk(100, 100)}))},
        {"no data chunk", Clip("nodata.wav", Riff({pcm}))},
        {"data bigger than the file", Clip("huge.wav", Riff({pcm, DataChunk(0xFFFFFFF0u, 10)}))},
        {"format cut", Clip("cutfmt.wav", Riff({cutFormat}))},
        {"not a WAV file", Clip("text.wav", Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"missing file", dir.file("absent.wav")},
    };
    Run([&](CVoiceDialAlarmDlg& d) {
        for (const auto& [name, path] : refused) {
            // One refusal box is queued per case, and `pending` below shows whether that add used
            // it.
            script.MessageBox(IDS_CLIP_REFUSED, plat::IDOK);
            Add(d, "5550900", path);
            EXPECT_EQ(script.pending(), 0u) << name << ": no message";
            EXPECT_EQ(d.GetItemCount(IDC_VOICE_ENTRIES), 2) << name;
        }
        // The same number goes in with a playable message, so each refusal above came from the
        // message and not from the number.
        Add(d, "5550900", good);
        EXPECT_EQ(d.GetItemCount(IDC_VOICE_ENTRIES), 3);
    });
}

TEST_F(VoiceTab, BrowseTakesOnlyAPlayableMessage) {
    const std::string stereo = Clip("stereo.wav", Riff({FormatChunk(1, 2, 8000, 16), DataChunk(100, 100)}));
    Run([&](CVoiceDialAlarmDlg& d) {
        script.File(good);
        d.ClickDlgButton(IDC_VOICE_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_VOICE_CLIP), good);
        // The file dialog returns the stereo file, and then the refusal box opens and is answered
        // OK.
        script.File(stereo).MessageBox(IDS_CLIP_REFUSED, plat::IDOK);
        d.ClickDlgButton(IDC_VOICE_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_VOICE_CLIP), good) << "a refused file leaves the field as it was";
        // An empty path stands for the user cancelling the file dialog.
        script.File("");
        d.ClickDlgButton(IDC_VOICE_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_VOICE_CLIP), good) << "cancelled";
        EXPECT_EQ(script.pending(), 0u);
    });
}

TEST_F(VoiceTab, WhatCannotBeDialledOrStoredIsRefusedWithAMessage) {
    struct Case {
        std::string number, clip;
        int focus;
    };
    // The first three numbers are refused with focus put back in the number field. The last case
    // is refused with focus put in the message field, because its path is too long for the job to
    // keep.
    const std::vector<Case> cases = {
        {"555;H", good, IDC_VOICE_NUMBER},  // a second modem command
        {"555\r", good, IDC_VOICE_NUMBER},
        {std::string(80, '5'), good, IDC_VOICE_NUMBER},   // longer than the modem dials
        {"555", "/" + std::string(255, 'a'), IDC_VOICE_CLIP},  // longer than the job keeps
    };
    Run([&](CVoiceDialAlarmDlg& d) {
        for (const Case& c : cases) {
            script.MessageBox(0, plat::IDOK);
            Add(d, c.number, c.clip);
            EXPECT_EQ(script.pending(), 0u) << c.number << ": no message";
            EXPECT_EQ(d.GetItemCount(IDC_VOICE_ENTRIES), 2) << c.number;
            // After a refusal, focus lands in the field at fault so the user can correct it.
            EXPECT_EQ(d.GetFocusId(), c.focus) << c.number;
        }
        // Star, spaces and W are taken in a number, so the checks above do not refuse every
        // character that is not a digit.
        Add(d, "*70 W 5550199", good);
        EXPECT_EQ(d.GetItemCount(IDC_VOICE_ENTRIES), 3);
    });
}

TEST_F(VoiceTab, TheBoxGovernsTheControlsAndAnotherCameraIsShownAfresh) {
    Run([&](CVoiceDialAlarmDlg& d) {
        for (int id : kFollowers) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        d.ClickDlgButton(IDC_VOICE_ENABLE);
        for (int id : kFollowers) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        alert_tab_test::PressKeys(d, IDC_VOICE_ENABLE);
        d.StoreToJob();
        EXPECT_FALSE(job.IsEnabled());
        // A job stored while the box is clear keeps no modem.
        EXPECT_EQ(job.GetSettings().modem, "");

        CVoiceDialAlarm other;
        ASSERT_TRUE(other.SetSettings({"Gone modem", {{"777", good}}}));
        other.SetEnabled(true);
        // Half-typed fields from the first camera must not carry over to the next one.
        d.SetDlgItemText(IDC_VOICE_NUMBER, "half typed");
        d.SetDlgItemText(IDC_VOICE_CLIP, good);
        d.SetJob(&other);
        d.LoadFromJob();
        EXPECT_EQ(d.GetDlgItemText(IDC_VOICE_NUMBER), "");
        EXPECT_EQ(d.GetDlgItemText(IDC_VOICE_CLIP), "");
        EXPECT_EQ(Items(d, IDC_VOICE_ENTRIES), std::vector<std::string>{"777"});
        // "Gone modem" is not on this PC's list, so the selection stays where it was, at "Spare".
        EXPECT_EQ(d.GetCurSel(IDC_VOICE_MODEM), 1) << "the modem shown stays";
        for (int id : kFollowers) EXPECT_TRUE(d.IsDlgItemEnabled(id)) << id;
        d.StoreToJob();
        // Stored as shown: the modem in the list, not the one the PC lacks.
        EXPECT_TRUE(other.IsEnabled());
        // The modem stored is the one on screen, not the job's original one.
        EXPECT_EQ(other.GetSettings().modem, "Spare");
        EXPECT_EQ(other.GetSettings().entries, (std::vector<VoiceEntry>{{"777", good}}));
    });
}

TEST_F(VoiceTab, WithoutModemsEveryControlIsDisabledAndTheJobStoredDisabled) {
    // An empty modem list makes the tab treat the PC as having no modems.
    modems.Set("");
    Run([&](CVoiceDialAlarmDlg& d) {
        // The box shows unchecked and cannot be changed, even though the job was enabled.
        EXPECT_EQ(d.IsDlgButtonChecked(IDC_VOICE_ENABLE), 0);
        EXPECT_FALSE(d.IsDlgItemEnabled(IDC_VOICE_ENABLE));
        for (int id : kFollowers) EXPECT_FALSE(d.IsDlgItemEnabled(id)) << id;
        d.StoreToJob();
    });
    EXPECT_FALSE(job.IsEnabled());
    // Storing from a tab with no modems leaves the job disabled and with no entries.
    EXPECT_TRUE(job.GetSettings().entries.empty());
}

}  // namespace
