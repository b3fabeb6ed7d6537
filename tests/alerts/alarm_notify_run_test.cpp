// The alarm notice on the wire and the notice job's run: the record's bytes, the hosts in
// list order with one connection and one record each, tries per host, hosts that are down,
// and the stop event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/alerts/alarm_notice_record.h"
#include "lib/alerts/alarm_notify_job.h"
#include "platform/base/event.h"
#include "tests/support/loopback_listener.h"

namespace {

using Clock = std::chrono::steady_clock;
using kova_test::LoopbackListener;
using kova_test::StalledListener;

std::string Golden(const std::string& head, const std::string& text) {
    std::string bytes = head + text;
    bytes.resize(AlarmNoticeRecord::kSize, '\0');
    return bytes;
}

TEST(AlarmNoticeRecord, GoldenBytes) {
    const plat::SYSTEMTIME at{2004, 3, 0, 7, 9, 5, 3, 250};
    const std::string head("\xd4\x07\x03\x00\x00\x00\x07\x00\x09\x00\x05\x00\x03\x00\xfa\x00", 16);
    std::string accented;
    for (int i = 0; i < 70; ++i) accented += "\xc3\xa9";  // 140 bytes of two-byte characters
    struct Case {
        const char* name;
        std::string camera, text;
    };
    const std::vector<Case> cases = {
        {"plain", "CH3", "Alarm : CH3"},
        {"empty name", "", "Alarm : "},
        {"long name cut to 127 bytes", std::string(200, 'x'), "Alarm : " + std::string(119, 'x')},
        {"cut before half a character", accented, "Alarm : " + accented.substr(0, 118)},
    };
    for (const Case& c : cases) {
        const AlarmNoticeRecord::Bytes record = AlarmNoticeRecord::Build(at, c.camera);
        EXPECT_EQ(std::string(record.begin(), record.end()), Golden(head, c.text)) << c.name;
    }
}

// A notice receiver: keeps every connection's bytes, in the order the connections came (over
// all receivers, so that the order of hosts shows).
struct Receivers {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> got;  // receiver name, bytes
    std::function<void(int)> Receiver(const std::string& name) {
        return [this, name](int fd) {
            // The place is taken at the accept, so the list keeps the order the notices came in
            // even when one receiver finishes reading after a later one.
            size_t slot = 0;
            {
                std::lock_guard<std::mutex> hold(lock);
                slot = got.size();
                got.emplace_back(name, std::string());
            }
            const std::string bytes = kova_test::ReadToEnd(fd, 5000);
            std::lock_guard<std::mutex> hold(lock);
            got[slot].second = bytes;
            ++done;
        };
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return done;
    }
    size_t done = 0;
};

std::unique_ptr<CAlarmNotifyJob> Copy(std::vector<NoticeHost> hosts, int port, plat::SocketTimeouts t) {
    CAlarmNotifyJob camerasJob([] { return std::string("Gate"); });
    EXPECT_TRUE(camerasJob.SetSettings({std::move(hosts)}));
    camerasJob.SetEnabled(true);
    camerasJob.SetPort(port);
    camerasJob.SetTimeouts(t);
    return camerasJob.Clone();
}

TEST(AlarmNotifyRun, HostsInListOrderOneRecordEachAndADownHostPassedOver) {
    Receivers r;
    LoopbackListener first(r.Receiver("second address"), "127.0.0.2");
    const int port = first.port();
    LoopbackListener second(r.Receiver("localhost"), "127.0.0.1", port);
    StalledListener down("127.0.0.3", port);

    plat::Event stop(true, false);
    // The host that is down stands between the two others: its two tries part their
    // connections by 600 ms, so the listeners' threads take them in the job's order even
    // when one of them is slow to be scheduled.
    auto job = Copy({{"127.0.0.2", 6}, {"127.0.0.3", 2}, {"localhost", 0}}, port, {300, 2000});
    const auto start = Clock::now();
    EXPECT_EQ(job->Run(stop), 1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600)) << "two tries at the host that is down";

    // Each receiver reads up to the job's close; wait until both have.
    for (int i = 0; i < 500 && r.Count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> hold(r.lock);
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].first, "second address");
    EXPECT_EQ(r.got[1].first, "localhost");
    for (const auto& [name, bytes] : r.got) {
        ASSERT_EQ(bytes.size(), AlarmNoticeRecord::kSize) << name << ": exactly one record, then the close";
        EXPECT_EQ(bytes.substr(16), Golden("", "Alarm : Gate").substr(0, 128));
        const int year = static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8;
        EXPECT_GE(year, 2024);
    }
    EXPECT_EQ(first.accepted(), 1);
    EXPECT_EQ(second.accepted(), 1);
}

TEST(AlarmNotifyRun, TriesPerHostAreAtLeastOneAndAtMostSix) {
    // Each try at a host that is down waits out the connect time-out, so the run's length
    // tells the number of tries from below; the upper bounds are wide.
    StalledListener down;
    constexpr int kTryMs = 300;
    struct Case {
        uint32_t attempts;
        int tries;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
        plat::Event stop(true, false);
        auto job = Copy({{"127.0.0.1", c.attempts}}, down.port(), {kTryMs, 1000});
        const auto start = Clock::now();
        job->Run(stop);
        const auto spent = Clock::now() - start;
        EXPECT_GE(spent, std::chrono::milliseconds(c.tries * kTryMs)) << c.attempts;
        EXPECT_LT(spent, std::chrono::milliseconds((c.tries + 2) * kTryMs + 1000)) << c.attempts;
    }
}

TEST(AlarmNotifyRun, TheStopEventEndsTheRunDuringATry) {
    Receivers r;
    StalledListener down;
    LoopbackListener later(r.Receiver("later"), "127.0.0.2", down.port());
    plat::Event stop(true, false);
    auto job = Copy({{"127.0.0.1", 6}, {"127.0.0.2", 1}}, down.port(), {60000, 60000});
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.Set();
    });
    const auto start = Clock::now();
    EXPECT_EQ(job->Run(stop), 1);
    stopper.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "six minute-long tries were not cut short";
    EXPECT_EQ(later.accepted(), 0) << "no host after the stop";
}

}  // namespace
