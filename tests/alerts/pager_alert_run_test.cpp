// The pager job against a simulated modem: what it dials, in which order, how long it lets
// each call take, what ends a run early, and the queue's Stop during a call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lib/alerts/alert_job_queue.h"
#include "lib/alerts/pager_alert_job.h"
#include "tests/modem/modem_fixture.h"

namespace {

// The modem's commands as a run sees them: "open" for the line's set-up, dials and hang-ups
// as sent.
std::vector<std::string> Calls(const ModemExchange& exchange) {
    std::vector<std::string> calls;
    for (const std::string& c : exchange.Commands("200")) {
        if (c.rfind("ATE0", 0) == 0) calls.push_back("open");
        else if (c.rfind("ATD", 0) == 0 || c == "ATH") calls.push_back(c);
    }
    return calls;
}

int Dials(const ModemExchange& exchange) {
    int n = 0;
    for (const std::string& c : Calls(exchange)) n += c.rfind("ATD", 0) == 0 ? 1 : 0;
    return n;
}

std::string AlarmLog() {
    const char* data = std::getenv("KOVA_DATA_DIR");
    return data ? kova_test::ReadWholeFile(std::string(data) + "/Alarm.log") : "";
}

class PagerAlertRun : public ::testing::Test {
protected:
    PagerAlertRun() {
        timings.line = FastTimings();
        // The dial's own wait ends soon, so the connect wait is the one that counts.
        timings.line.dialReplyMs = 200;
        timings.connectWaitMs = 1300;
    }

    CPagerAlertJob& Job(std::vector<PagerEntry> entries, const std::string& modem = "200 modem") {
        EXPECT_TRUE(job.SetSettings({modem, std::move(entries)}));
        job.SetEnabled(true);
        job.SetTimings(timings);
        return job;
    }

    ModemFixture modems;
    PagerTimings timings;
    CPagerAlertJob job;
};

TEST_F(PagerAlertRun, DialsEveryEntryInOrderAndGivesEachCallItsWait) {
    // Each pause takes 50 ms: a plain entry is through after 450 ms, one whose number
    // carries 40 pauses more needs 2.45 s, longer than the 1.5 s the run gives it.
    modems.exchange.SetDialPauseMs(50);
    const std::string slowNumber = "5550102" + std::string(40, ',');
    Job({{"1234", "77", "9"}, {slowNumber, "1", "23"}, {"5550103", "", "4"}});
    plat::Event stop(true, false);
    EXPECT_EQ(job.Run(stop), 1);

    EXPECT_EQ(Calls(modems.exchange),
              (std::vector<std::string>{"open", "ATD1234,,,,77,,,9#,,;", "ATH",                //
                                        "open", "ATD" + slowNumber + ",,,,1,,,23#,,;", "ATH",  //
                                        "open", "ATD5550103,,,,,,,4#,,;", "ATH"}));
    EXPECT_EQ(modems.exchange.VoiceDialsThrough("200"), 2)
        << "the plain entries are dialled through before the line lets go; the slow one is abandoned";
    EXPECT_FALSE(modems.exchange.IsConnected("200")) << "the run's end hangs up the last call";
}

TEST_F(PagerAlertRun, WhatEndsARunBeforeTheNextEntries) {
    struct Case {
        const char* what;
        std::string modem;
        const char* dialReply;  // the modem's answer to every dial, "" for none
        int dials;
    };
    const std::vector<Case> cases = {
        {"no modem of that name", "no such modem", "", 0},
        {"a modem whose name differs in case", "200 MODEM", "", 0},
        {"a dial the modem refuses", "200 modem", "NO DIALTONE", 1},
        {"a busy line", "200 modem", "BUSY", 1},
    };
    for (const Case& c : cases) {
        ModemFixture fresh;
        fresh.exchange.SetDialReply("200", c.dialReply);
        CPagerAlertJob run;
        ASSERT_TRUE(run.SetSettings({c.modem, {{"1", "2", "3"}, {"4", "5", "6"}}}));
        run.SetTimings(timings);
        plat::Event stop(true, false);
        EXPECT_EQ(run.Run(stop), 1) << c.what;
        EXPECT_EQ(Dials(fresh.exchange), c.dials) << c.what;
    }
}

TEST_F(PagerAlertRun, EntriesTheModemWouldRefuseAreSkippedWithOneLogLine) {
    Job({{"12;H", "1", "2"},                       // a second command after the dial
         {"555", "1", "2"},                        //
         {"5550104", std::string(50, '7'), "2"},   // longer than the modem takes
         {"556", "3", "4"}});
    plat::Event stop(true, false);
    job.Run(stop);
    EXPECT_EQ(Calls(modems.exchange), (std::vector<std::string>{"open", "ATD555,,,,1,,,2#,,;", "ATH",  //
                                                                "open", "ATD556,,,,3,,,4#,,;", "ATH"}));
    const std::string log = AlarmLog();
    EXPECT_NE(log.find("Pager entries not dialled"), std::string::npos) << log;
    EXPECT_NE(log.find(": 1, 3\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("12;H"), std::string::npos) << "the refused text itself stays out of the log";
}

TEST_F(PagerAlertRun, TheQueuesStopEndsACallThatIsStillDialling) {
    // Never dialled through, and the run allows the full minute: only the stop event can
    // end the wait.
    modems.exchange.SetDialPauseMs(10000);
    timings.connectWaitMs = 60000;
    CAlertJobQueue queue;
    queue.Post(Job({{"1234", "77", "9"}, {"5678", "1", "2"}}).Clone());
    ASSERT_EQ(queue.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Dials(modems.exchange) == 1; }));
    // Past the dial's own wait: the run now sits in the wait for the call to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(timings.line.dialReplyMs + 100));

    std::atomic<bool> stopped{false};
    const auto begin = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        queue.Stop();
        stopped = true;
    });
    const bool ended = WaitUntil([&] { return stopped.load(); }, 5000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    stopper.join();
    RecordProperty("stop_ms", static_cast<int>(took.count()));
    EXPECT_TRUE(ended) << "Stop waited for the call";
    EXPECT_EQ(Calls(modems.exchange), (std::vector<std::string>{"open", "ATD1234,,,,77,,,9#,,;", "ATH"}))
        << "the stopped run hangs up and dials nobody else";
}

}  // namespace
