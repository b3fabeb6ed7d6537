// The running server's setup-and-tick path: the core tick runs on its timer thread while the
// setup pages change on the UI thread what it reads at every run: the user page the remote
// servers and the answering modem, the camera page the channels and the cycling. Every change
// must reach the tick without a data race, and what the pages wrote holds afterwards.
#include <chrono>

#include "fake_user_services.h"
#include "platform/base/periodic_timer.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
#include "server/display/live_display.h"
#include "server/program_setup/program_setup_sheet.h"
#include "setup_core_fixture.h"
#include "ui_support.h"

namespace {

constexpr const char* kCaption = "Program Setup";

class CoreTickConcurrency : public kova_test::SetupCoreTest {
protected:
    void TearDown() override {
        timer.Stop();  // the tick ends before the core goes
        SetupCoreTest::TearDown();
    }

    // A core of four cameras whose tick runs on a 1 ms timer thread, as in the program.
    void StartTicking() {
        StartCore(4);
        ASSERT_TRUE(timer.Start(std::chrono::milliseconds(1), [this] { core->TimerTick(timer); }));
        ASSERT_TRUE(TickRunsOn());
    }
    // Opens the sheet on the user page, clicks each switch that differs from the one wanted,
    // and presses OK.
    void SetSwitches(int servers, int modem) {
        CVISKSetup sheet(kCaption, nullptr, core.get(), nullptr, 0, &services);
        script.Sheet(kCaption, [&](plat::PropertySheet& s) {
            for (int i = 0; i < s.GetPageCount(); ++i)
                if (s.GetPage(i) == &sheet.UserPage()) {
                    ASSERT_TRUE(s.SetActivePage(i));
                }
            CUserSetupPage& p = sheet.UserPage();
            if (p.IsDlgButtonChecked(IDC_USER_SERVERS) != servers) p.ClickDlgButton(IDC_USER_SERVERS);
            if (p.IsDlgButtonChecked(IDC_USER_MODEM_ANSWER) != modem) p.ClickDlgButton(IDC_USER_MODEM_ANSWER);
            s.PressButton(plat::IDOK);
        });
        sheet.DoModal();
        EXPECT_EQ(script.pending(), 0u);
    }
    // Waits until the tick has run twice more: a run that began before the last change and
    // one that began after it.
    bool TickRunsOn() {
        const int from = core->GetTickRuns();
        return kova_test::ProcessEventsUntil([&] { return core->GetTickRuns() >= from + 2; });
    }

    kova_test::FakeUserServices services;
    plat::ModalScript script;
    plat::PeriodicTimer timer;
};

TEST_F(CoreTickConcurrency, TheUserPageSwitchesServersAndModemWhileTheTickRuns) {
    ASSERT_NO_FATAL_FAILURE(StartTicking());
    const struct {
        int servers, modem;
    } steps[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "servers " << step.servers << ", modem " << step.modem);
        SetSwitches(step.servers, step.modem);
        EXPECT_EQ(core->m_bRemoteControl, step.servers);
        EXPECT_EQ(core->m_bModemControl, step.modem);
        ASSERT_TRUE(TickRunsOn());
    }
    timer.Stop();
    EXPECT_EQ(core->GetProfile().GetInt("", "RemoteControl", -1), 1);
    EXPECT_EQ(core->GetProfile().GetInt("", "ModemControl", -1), 1);
    EXPECT_EQ(core->m_strModemName, "Modem A");
}

TEST_F(CoreTickConcurrency, TheCameraPageSwitchesChannelsAndCyclingWhileTheTickRuns) {
    ASSERT_NO_FATAL_FAILURE(StartTicking());
    CDvrSystem& system = core->GetDvrSystem();
    for (int on : {0, 1, 0}) {
        CVISKSetup sheet(kCaption, nullptr, core.get(), nullptr);
        script.Sheet(kCaption, [&](plat::PropertySheet& s) {
            EXPECT_TRUE(s.SetActivePage(1));
            CCameraSetupPage& p = sheet.CameraPage();
            plat::SetItemChecked(p, IDC_CAMERA_LIST, 2, on != 0);
            p.ClickDlgButton(on ? IDC_CAM_CYCLE_ON : IDC_CAM_CYCLE_OFF);
            if (on) p.SetDlgItemText(IDC_CAM_DWELL, "2");
            s.PressButton(plat::IDOK);
        });
        sheet.DoModal();
        EXPECT_EQ(system.GetCamera(2)->IsEnabled(), on);
        EXPECT_EQ(system.GetLiveDisplay().GetAutoCycle(), on);
        ASSERT_TRUE(TickRunsOn());
    }
}

}  // namespace
