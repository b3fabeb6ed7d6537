// The running server's setup-and-tick path: the core tick runs on its timer thread while the
// user page switches the remote servers and the answering modem on the UI thread. The tick
// reads both switches at every run, so every switch the page writes must reach it without a
// data race, and the switches the page wrote hold afterwards.
#include <chrono>

#include "fake_user_services.h"
#include "platform/base/periodic_timer.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_server.h"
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
    StartCore(4);
    core->m_bRemoteControl = 1;
    ASSERT_TRUE(timer.Start(std::chrono::milliseconds(1), [this] { core->TimerTick(timer); }));
    ASSERT_TRUE(TickRunsOn());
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

}  // namespace
