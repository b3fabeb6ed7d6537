// setup_harness <screen> [--grab file.png] [--page N] [--tab N]
//   screens: recording, alarm, time, rule, region-info, ptz-port,
//            rec-alarm-sheet (--page 0..3), camera-sheet (--page 0..2), rule-edit,
//            program (--page 0..2), display (--page 0..1), rename, picture, user-edit, standard
// --page picks the sheet's first page, or the rule dialog's period page; --tab picks the
// alarm action tab of the sheet's alarm page.
// Opens the screen over a channel set whose cameras show synthetic scenes, with a few
// schedule entries and a region to show. Without --grab it runs as the user would see it.
#include <QtCore/QTimer>
#include <functional>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/systime.h"
#include "platform/capture/synthetic_camera.h"
#include "platform/draw/back_buffer.h"
#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/property_sheet.h"
#include "resources/ids/kova_server.h"
#include "server/core/dvr_core.h"
#include "server/channels/channel_count.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/camera_setup_sheet.h"
#include "server/setup/com_port_dlg.h"
#include "server/program_setup/display_setup_sheet.h"
#include "server/setup/picture_adjust_dlg.h"
#include "server/program_setup/program_setup_sheet.h"
#include "server/setup/rec_alarm_setup.h"
#include "server/setup/region_info_dlg.h"
#include "server/setup/rename_dlg.h"
#include "server/setup/rule_edit_dlg.h"
#include "server/setup/schedule_pages.h"
#include "server/setup/schedule_rule_dlg.h"
#include "server/setup/string_choice_dlg.h"
#include "server/setup/time_setup_page.h"
#include "server/setup/user_edit_dlg.h"

namespace {

// Shows the chosen alarm action tab once the sheet is up; nothing when no tab was asked for.
std::function<void()> g_showTab;

// Picks tab `tab` of the page's alarm action tab control, as the user's click does.
void ShowAlertTab(plat::Dialog& page, int tabControl, int tab) {
    // Does nothing when the page has no window yet or no --tab was given, in which case tab stays
    // -1.
    if (!page.IsWindow() || tab < 0) return;
    plat::SetCurTab(page, tabControl, tab);
    page.OnSelChange(tabControl);
}

// Saves what the modal shows and closes it (the rule dialog first shows page `page`).
class GrabHook : public plat::ModalHook {
public:
    GrabHook(std::string path, int page) : path_(std::move(path)), page_(page) {}
    // Grabs the dialog's widget, or else the sheet's. Both paths reply IDCANCEL, so the modal
    // closes right after its grab and main goes on to exit.
    std::optional<plat::ModalReply> Answer(plat::ModalRequest& request) override {
        QWidget* w = request.dialog ? request.dialog->widget() : request.sheet ? request.sheet->widget() : nullptr;
        if (!w) return plat::ModalReply{plat::IDCANCEL, {}};
        if (auto* rule = dynamic_cast<CScheduleRuleDlg*>(request.dialog); rule && page_ > 0)
            rule->ClickDlgButton(1068 + page_);
        if (request.sheet && page_ > 0) request.sheet->SetActivePage(page_);
        // g_showTab is set only for the two sheet screens. In grab mode the tab is chosen here,
        // before the grab, rather than by the timer in main.
        if (request.sheet && g_showTab) g_showTab();
        // Lets queued events run, so the page and tab switched above are laid out and painted
        // before the widget is grabbed.
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        bool saved = w->grab().save(QString::fromStdString(path_));
        std::printf("%s %s (%dx%d)\n", saved ? "saved" : "could not save", path_.c_str(), w->width(), w->height());
        return plat::ModalReply{plat::IDCANCEL, {}};
    }

private:
    std::string path_;
    int page_;
};

// Gives each of the g_nChannels channels one rendered synthetic frame, so g_nChannels must be set
// first. Channel 5, for example, is built with 1, 1, 5. One buffer is reused for every channel.
void FillCameras(CChannelBank& bank) {
    std::vector<uint8_t> frame(CCamera::kFrameBytes);
    for (int i = 0; i < g_nChannels; ++i) {
        plat::SyntheticCamera camera(i % 4, i / 4, i);
        int levels[plat::kPictureControls];
        plat::SyntheticCamera::DefaultLevels(levels);
        camera.SetLevels(levels);
        camera.Render(frame.data(), 0.0, "2026/12/14 09:30:00", 0);
        bank.GetCamera(i)->StoreFrame(frame.data());
    }
}

// A schedule with one entry of each kind, so the list shows every row form.
void FillSchedule(CScheduleTable& s) {
    // Puts one dated entry, one day-of-month entry and one recurring monthly entry into the table.
    auto dated = std::make_unique<ScheduleEntry>();
    dated->kind = ScheduleEntry::kDated;
    dated->value = 0;
    dated->start = plat::MakeLocalTime(2026, 12, 24, 18, 0, 0);
    dated->end = plat::MakeLocalTime(2026, 12, 26, 8, 0, 0);
    s.AddEntry(std::move(dated));
    auto day = std::make_unique<ScheduleEntry>();
    day->kind = ScheduleEntry::kDayOfMonth;
    day->start = plat::MakeLocalTime(1999, 1, 15, 1, 1, 1);
    s.AddEntry(std::move(day));
    auto rule = std::make_unique<ScheduleEntry>();
    rule->kind = ScheduleEntry::kRecurring;
    // The entry's patternType and its pattern's type are both set to kMonthly.
    rule->patternType = SchedulePattern::kMonthly;
    rule->pattern = std::make_unique<SchedulePattern>();
    rule->pattern->type = SchedulePattern::kMonthly;
    rule->pattern->allDay = 0;
    rule->pattern->windowStart = plat::MakeLocalTime(2026, 1, 1, 8, 30, 0);
    rule->pattern->windowEnd = plat::MakeLocalTime(2026, 1, 1, 17, 0, 0);
    rule->pattern->dayOrWeekday = 2;
    rule->pattern->weekOfMonth = 2;
    s.AddEntry(std::move(rule));
    // Sets hours 8 to 17 of row 1 to 0.
    for (int h = 8; h < 18; ++h) s.SetHour(1, h, 0);
}

// Two regions with a rule each in both detectors, and a recorder that records, so the motion
// pages and the storage controls have something to show.
void FillMotion(CCamera& camera) {
    // The record and alarm rule sets get the same regions and rules.
    for (CMotionRuleSet* set : {&camera.GetRecordMotion(), &camera.GetAlarmMotion()}) {
        std::vector<MotionCell> door, window;
        // The door region is 5 columns by 10 rows, or 50 cells. The window region is 6 by 5, or 30
        // cells.
        for (int c = 2; c < 7; ++c)
            for (int r = 5; r < 15; ++r) door.push_back({c, r});
        for (int c = 12; c < 18; ++c)
            for (int r = 3; r < 8; ++r) window.push_back({c, r});
        MotionRegion* a = set->AddRegion(2, 20, door);
        MotionRegion* b = set->AddRegion(0, 40, window);
        // Rules refer to regions by the ids AddRegion returned, so the regions must exist first.
        set->AddRule(MotionRule::kOr, {a->id});
        set->AddRule(MotionRule::kAnd, {a->id, b->id});
    }
    RecorderSettings rec;
    rec.enabled = 1;
    rec.frameRate = 4;
    rec.keepDays = 30;
    rec.reserveMb = 500;
    rec.folders = {"/srv/video/a", "/srv/video/b"};
    camera.GetRecorder().SetSettings(rec);
    camera.SetAlarmSound(1);
    camera.SetSoundFile("/usr/share/sounds/alarm.wav");
    // Two call entries, each a number paired with a clip file.
    camera.GetVoiceCallJob().SetSettings(
        {"Voice modem", {{"5550100", "/srv/clips/front-door.wav"}, {"+44 20 7946 0958", "/srv/clips/yard.wav"}}});
    camera.GetVoiceCallJob().SetEnabled(true);
}

// Wraps one page in its own sheet, so a single page can be shown alone.
int RunSheet(plat::PropertyPage& page, const char* caption) {
    plat::PropertySheet sheet(caption);
    sheet.AddPage(&page);
    return sheet.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: setup_harness recording|alarm|time|rule|region-info|ptz-port|rec-alarm-sheet|camera-sheet|"
                     "rule-edit|program|display|rename|picture|user-edit|standard [--grab file.png] [--page N] [--tab N]\n");
        return 2;
    }
    std::string screen = argv[1], grab;
    int page = 0, tab = -1;
    // Options are read in pairs from argv[2]. An unknown pair or a trailing lone word is ignored,
    // and atoi turns a non-number into 0. For example, --page 2 --tab 1 gives page 2 and tab 1.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--grab") == 0) grab = argv[i + 1];
        if (std::strcmp(argv[i], "--page") == 0) page = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--tab") == 0) tab = std::atoi(argv[i + 1]);
    }
    // Fixing the system language makes the loader choose the US English library whatever the
    // machine's locale.
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    if (!plat::LoadLanguageResourceDll(plat::kAppServer, KOVA_PROGRAM_DIR)) {
        std::fprintf(stderr, "no language library in %s\n", KOVA_PROGRAM_DIR);
        return 1;
    }
    // The hook lives until main returns. It is cleared at the end, before the unique_ptr destroys
    // it.
    std::unique_ptr<GrabHook> hook;
    if (!grab.empty()) {
        hook = std::make_unique<GrabHook>(grab, page);
        plat::SetModalHook(hook.get());
    }
    // This must be set before the bank is built and filled.
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    FillCameras(bank);
    // Only camera 0 gets schedules and motion. The time, camera-sheet and rule-edit screens use
    // camera 0, while other screens take names or frames from cameras 1 and 2.
    FillSchedule(bank.GetCamera(0)->GetRecordSchedule());
    FillSchedule(bank.GetCamera(0)->GetAlarmSchedule());
    FillMotion(*bank.GetCamera(0));

    if (screen == "recording" || screen == "alarm") {
        std::unique_ptr<CCameraSchedulePage> p;
        if (screen == "recording")
            p = std::make_unique<CRecSchedulePage>();
        else
            p = std::make_unique<CAlrmSchedulePage>();
        p->SetChannelSet(&bank);
        RunSheet(*p, "Recording and Alarm Setup");
    } else if (screen == "time") {
        CTimeSetupPage p;
        p.SetCamera(bank.GetCamera(0));
        RunSheet(p, bank.GetCamera(0)->GetName().c_str());
    } else if (screen == "rule") {
        CScheduleRuleDlg dlg;
        dlg.DoModal();
    } else if (screen == "region-info") {
        // Copies the camera's frame, so the dialog gets a pointer to a buffer that lives as long
        // as this block.
        std::vector<uint8_t> frame = [&] {
            CCamera::FrameView v = bank.GetCamera(1)->GetFrame();
            return std::vector<uint8_t>(v.data(), v.data() + CCamera::kFrameBytes);
        }();
        MotionRegion region;
        region.id = 4;
        region.sensitivity = 20;
        region.duration = 3;
        for (int c = 6; c < 12; ++c)
            for (int r = 8; r < 14; ++r) region.cells.push_back({c, r});
        CRegionInfoDlg dlg;
        SetRegionInfo(dlg, region, frame.data());
        dlg.DoModal();
    } else if (screen == "rec-alarm-sheet") {
        CRecAlarmSetUp sheet("Recording and Alarm Setup", nullptr, page);
        sheet.SetChannelSet(&bank);
        // The lambda holds sheet by reference, so it may only run while this block's sheet exists.
        g_showTab = [&] { ShowAlertTab(sheet.m_alarmPage, IDC_MOTION_ALERT_TABS, tab); };
        // Without --grab, a zero-delay timer picks the tab once the modal loop runs. With --grab,
        // the hook does it.
        if (grab.empty()) QTimer::singleShot(0, g_showTab);
        sheet.DoModal();
    } else if (screen == "camera-sheet") {
        CCameraSetupSheet sheet(bank.GetCamera(0)->GetName(), nullptr, page);
        sheet.m_pCamera = bank.GetCamera(0);
        g_showTab = [&] { ShowAlertTab(sheet.m_alarmPage, IDC_CAMERA_ALERT_TABS, tab); };
        if (grab.empty()) QTimer::singleShot(0, g_showTab);
        sheet.DoModal();
    } else if (screen == "rule-edit") {
        std::vector<uint8_t> frame = [&] {
            CCamera::FrameView v = bank.GetCamera(0)->GetFrame();
            return std::vector<uint8_t>(v.data(), v.data() + CCamera::kFrameBytes);
        }();
        const CMotionRuleSet& set = bank.GetCamera(0)->GetAlarmMotion();
        CRuleEditDlg dlg;
        dlg.m_pFrame = frame.data();
        dlg.m_pRegions = &set.Regions();
        dlg.m_nType = MotionRule::kOr;
        // Regions()[0] is the door region, which FillMotion added first.
        dlg.m_used = {set.Regions()[0].get()};
        dlg.DoModal();
    } else if (screen == "program" || screen == "display") {
        // These screens need a full core. It builds its own channel set, which is filled with
        // synthetic frames again, and the bank above is not used.
        plat::BackBuffer buffer;
        CDvrCore core(nullptr, buffer, "setup_harness");
        FillCameras(core.GetDvrSystem());
        core.GetUserList().AddUser("operator", "secret", 3);
        core.GetUserList().AddUser("guard", "secret", 1);
        if (screen == "program") {
            CVISKSetup sheet("Program Setup", nullptr, &core, nullptr);
            sheet.DoModal();
        } else {
            COtherSetup sheet("Display Setup", nullptr, &core, nullptr);
            sheet.DoModal();
        }
    } else if (screen == "rename") {
        CRenameDlg dlg;
        // Old and new names are the same, so the dialog opens unchanged.
        dlg.m_strOldName = dlg.m_strNewName = bank.GetCamera(2)->GetName();
        dlg.m_nColor = bank.GetCamera(2)->GetColor();
        dlg.DoModal();
    } else if (screen == "picture") {
        CPictureAdjustDlg dlg;
        dlg.m_strCameraName = bank.GetCamera(2)->GetName();
        dlg.DoModal();
    } else if (screen == "user-edit") {
        CUserEditDlg dlg;
        dlg.m_strName = "operator";
        dlg.m_strPassword = "secret";
        dlg.m_nFlags = 3;
        dlg.m_bEditMode = 1;
        dlg.DoModal();
    } else if (screen == "standard") {
        CStringChoiceDlg dlg;
        dlg.m_entries = {"None", "NTSC_M", "PAL_B", "PAL_D", "SECAM_L"};
        dlg.m_strChoice = "PAL_B";
        dlg.DoModal();
    } else if (screen == "ptz-port") {
        CComPortDlg dlg;
        dlg.m_nPort = 1;
        dlg.DoModal();
    } else {
        std::fprintf(stderr, "unknown screen %s\n", screen.c_str());
        return 2;
    }
    // Cleared so no modal reaches the hook after it is destroyed.
    plat::SetModalHook(nullptr);
    return 0;
}
