// The pan/tilt/zoom sender over a pseudo-terminal standing in for the camera head: the bytes
// and pauses of commands, ports that are missing or go away, bursts beyond the queue, and
// callers on several threads.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "server/serial/ptz_controller.h"
#include "pty_head.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole control log in the folder named by KOVA_DATA_DIR; without that variable the text
// is empty.
std::string ControlLog() {
    const char* data = std::getenv("KOVA_DATA_DIR");
    return data ? kova_test::ReadWholeFile(std::string(data) + "/Control.log") : std::string();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching again from one past each match counts overlapping hits: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Pauses are noted, not slept; a test may hold the worker in a pause until it lets go.
class Pauses {
public:
    // Each pause records its length and raises the entry count before it may block, so WaitEntered
    // can see the worker inside a pause. Returning false once stop is set tells the sender the
    // pause was cut short.
    CPtzController::Waiter waiter() {
        return [this](int ms, plat::Event& stop) {
            std::unique_lock<std::mutex> hold(lock_);
            seen_.push_back(ms);
            ++entered_;
            changed_.notify_all();
            // The sender's stop event has no hook here: a held pause looks at it every little while.
            while (held_ && !stop.IsSet()) changed_.wait_for(hold, std::chrono::milliseconds(2));
            return !stop.IsSet();
        };
    }
    std::vector<int> seen() {
        std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }
    void Hold() {
        std::lock_guard<std::mutex> hold(lock_);
        held_ = true;
    }
    void WaitEntered(int n) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return entered_ >= n; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(lock_);
        held_ = false;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> seen_;
    int entered_ = 0;
    bool held_ = false;
};

// Ports are named COM1, COM2 and so on, in the order given, so the port index passed to
// SendCommand picks the path at that position.
CPtzController::PortLister Ports(std::vector<std::string> paths) {
    return [paths] {
        std::vector<plat::ComPort> out;
        for (size_t i = 0; i < paths.size(); ++i) out.push_back({"COM" + std::to_string(i + 1), paths[i]});
        return out;
    };
}

// Two hex digits make one byte, and a trailing odd digit is ignored: "010AC8" gives 0x01, 0x0A,
// 0xC8.
Bytes Hex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(PtzController, CommandsReachTheHeadWithTheirPauses) {
    kova_test::PtyHead first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    struct Case {
        int protocol, port, code, speed;
        std::string bytes;
        std::vector<int> pauses;
    };
    const std::vector<Case> cases = {
        {0, 0, 600, 4, "06F1180104EA06F1130000E4", {500, 10}},
        {0, 1, 605, 0, "06F1180200ED06F1140000E306F1180100EE06F1130000E4", {100, 10, 100, 100, 10}},
        {1, 1, 611, 6, "0100C7", {}},
        {1, 0, 606, 8, "010AC8", {}},  // 0x0A goes out as one byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Pauses pauses;
        // A fresh controller and Pauses for each case keep each case's recorded pauses apart.
        CPtzController ptz(Ports({first.path(), second.path()}), pauses.waiter());
        EXPECT_EQ(ptz.SendCommand(c.protocol, c.port, c.code, c.speed), 0);
        // Waiting until the worker is idle means every frame and pause of the command is done
        // before the head is read.
        ptz.WaitIdle();
        kova_test::PtyHead& head = c.port == 0 ? first : second;
        kova_test::PtyHead& other = c.port == 0 ? second : first;
        const Bytes want = Hex(c.bytes);
        EXPECT_EQ(head.Read(want.size()), want);
        // Draining the other head catches any byte that went to the wrong port.
        EXPECT_TRUE(other.Drain().empty()) << "only the chosen port hears it";
        EXPECT_EQ(pauses.seen(), c.pauses);
    }
}

TEST(PtzController, MissingPortsAndProtocolsSendNothingAndSaySoOnce) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    Pauses pauses;
    CPtzController ptz(Ports({head.path(), head.path()}), pauses.waiter());
    const size_t before = Count(ControlLog(), "does not exist");
    // Protocols outside 0 and 1 are refused with a nonzero value. Ports beyond the list are
    // accepted with 0 and only logged.
    EXPECT_EQ(ptz.SendCommand(2, 0, 600, 4), 1) << "protocol 2 answers protocol - 1";
    EXPECT_EQ(ptz.SendCommand(-1, 0, 600, 4), -2);
    EXPECT_EQ(ptz.SendCommand(0, 3, 600, 4), 0);  // two ports: index 3 is beyond them
    EXPECT_EQ(ptz.SendCommand(1, 3, 600, 4), 0);
    EXPECT_EQ(ptz.SendCommand(1, -1, 600, 4), 0);
    ptz.WaitIdle();
    EXPECT_TRUE(head.Drain().empty());
    EXPECT_TRUE(pauses.seen().empty()) << "nothing started, so nothing waited";
    // One line per problem in a row; index -1 is another problem than index 3.
    EXPECT_EQ(Count(ControlLog(), "does not exist") - before, 2u) << ControlLog();
}

TEST(PtzController, APortThatGoesAwayIsLoggedOnceAndTriedAgain) {
    auto head = std::make_unique<kova_test::PtyHead>();
    ASSERT_TRUE(head->ok());
    std::mutex lock;
    std::string path = head->path();
    Pauses pauses;
    // The lister runs on the controller's worker while the test thread changes the path, so both
    // sides take the same mutex.
    CPtzController ptz(
        [&] {
            std::lock_guard<std::mutex> hold(lock);
            return std::vector<plat::ComPort>{{"ttyUSB0", path}};
        },
        pauses.waiter());
    auto setPath = [&](const std::string& p) {
        std::lock_guard<std::mutex> hold(lock);
        path = p;
    };
    const size_t before = Count(ControlLog(), "cannot be used");
    ptz.SendCommand(1, 0, 603, 0);
    ptz.WaitIdle();
    // With the head present, the one protocol 1 frame arrives whole and sets the baseline.
    EXPECT_EQ(head->Read(3), Hex("010480"));

    // Unplugged: the adapter's device node is gone. Two commands, one line.
    head.reset();
    // A path that names no device makes both of the following commands fail at their first frame.
    setPath("/dev/kova-test-unplugged");
    ptz.SendCommand(0, 0, 600, 8);
    ptz.SendCommand(1, 0, 603, 0);
    ptz.WaitIdle();
    EXPECT_EQ(Count(ControlLog(), "cannot be used") - before, 1u) << ControlLog();
    EXPECT_TRUE(pauses.seen().empty()) << "a command whose first frame failed does not wait out its pauses";

    // Plugged in again: the next command goes through; a later failure is told again.
    kova_test::PtyHead again;
    ASSERT_TRUE(again.ok());
    setPath(again.path());
    ptz.SendCommand(1, 0, 604, 0);
    ptz.WaitIdle();
    // A success in between clears the state behind the single log line, so the next failure is
    // logged again.
    EXPECT_EQ(again.Read(3), Hex("010880"));
    setPath("/dev/kova-test-unplugged");
    ptz.SendCommand(1, 0, 604, 0);
    ptz.WaitIdle();
    EXPECT_EQ(Count(ControlLog(), "cannot be used") - before, 2u) << ControlLog();
}

TEST(PtzController, ABurstBeyondTheQueueIsDroppedAndLoggedOnce) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    Pauses pauses;
    // The hold is set before the controller exists, so the first pause of the first command blocks
    // the worker without a race.
    pauses.Hold();
    CPtzController ptz(Ports({head.path()}), pauses.waiter());
    const size_t before = Count(ControlLog(), "dropped");
    // The first command is on the line and held in its pause; the queue then fills.
    ptz.SendCommand(0, 0, 600, 0);
    // Once the worker sits in that pause, the first command has left the queue and the burst alone
    // fills it: of 20 sent, kQueueLimit fit and the rest are dropped.
    pauses.WaitEntered(1);
    const int burst = 20;
    for (int i = 0; i < burst; ++i) ptz.SendCommand(0, 0, i % 2 ? 603 : 604, i % 9);
    EXPECT_EQ(ptz.CommandsDropped(), burst - CPtzController::kQueueLimit);
    pauses.Release();
    ptz.WaitIdle();
    // The count covers the held command plus the kQueueLimit queued ones.
    EXPECT_EQ(ptz.CommandsSent(), CPtzController::kQueueLimit + 1);
    EXPECT_EQ(Count(ControlLog(), "dropped") - before, 1u) << ControlLog();
    // Every command went out whole, one after the other: start and stop frames alternate, and
    // the queued ones are the first of the burst, in order.
    const Bytes line = head.Read(12 * (CPtzController::kQueueLimit + 1));
    // Each protocol 0 command here is two 6-byte frames, start then stop, so each takes 12 bytes.
    ASSERT_EQ(line.size(), 12 * (CPtzController::kQueueLimit + 1));
    for (size_t c = 0; c <= CPtzController::kQueueLimit; ++c) {
        const uint8_t* start = &line[12 * c];
        EXPECT_EQ(start[2], 0x18) << c;
        // The first command is code 600. Burst command i is 604 for even i and 603 for odd i, and
        // c - 1 is i. So c = 1 (604) expects 0x03 and c = 2 (603) expects 0x02.
        EXPECT_EQ(start[3], c == 0 ? 0x01 : (c - 1) % 2 ? 0x02 : 0x03) << c;
        // Byte 4 of the start frame is the speed: 0 for the first command and i % 9 for burst
        // command i.
        EXPECT_EQ(start[4], c == 0 ? 0 : (c - 1) % 9) << c;
        // Byte 8 is the third byte of the stop frame, which begins at offset 6.
        EXPECT_EQ(start[8], c == 0 ? 0x13 : 0x14) << c;
    }
}

TEST(PtzControllerConcurrency, CallersOnManyThreadsNeverOverlap) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    Pauses pauses;
    CPtzController ptz(Ports({head.path()}), pauses.waiter());
    const int codes[] = {600, 601, 603, 604};
    std::vector<std::thread> callers;
    std::atomic<int> refused{0};
    for (int code : codes)
        callers.emplace_back([&, code] {
            // Every call uses protocol 1 and port 0, both valid, so each should return 0 and
            // refused stays 0.
            for (int i = 0; i < 40; ++i) refused += ptz.SendCommand(1, 0, code, i % 9);
        });
    for (std::thread& t : callers) t.join();
    ptz.WaitIdle();
    EXPECT_EQ(refused.load(), 0);
    // Four threads of 40 calls make 160, and every call is either sent or dropped.
    EXPECT_EQ(ptz.CommandsSent() + ptz.CommandsDropped(), 160u);
    const Bytes line = head.Read(3 * ptz.CommandsSent());
    ASSERT_EQ(line.size(), 3 * ptz.CommandsSent());
    // Each protocol 1 command is one 3-byte frame. Checking every frame at steps of three shows
    // that no two callers' bytes interleaved.
    for (size_t f = 0; f < line.size(); f += 3) {
        EXPECT_EQ(line[f], 0x01) << f;
        EXPECT_TRUE(line[f + 1] == 0x01 || line[f + 1] == 0x02 || line[f + 1] == 0x04 || line[f + 1] == 0x08) << f;
        // The speed byte is 9 x s + 128 with s = i % 9 in 0..8, so subtracting 128 leaves a
        // multiple of nine.
        EXPECT_EQ((line[f + 2] - 128) % 9, 0) << f;
    }
    EXPECT_TRUE(head.Drain().empty());
}

TEST(PtzController, GoingAwayEndsAHeldPause) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    Pauses pauses;
    pauses.Hold();
    {
        // The controller lives only in this block, so it is destroyed while the worker is held in
        // the first pause and five commands are still queued.
        CPtzController ptz(Ports({head.path()}), pauses.waiter());
        ptz.SendCommand(0, 0, 603, 8);
        for (int i = 0; i < 5; ++i) ptz.SendCommand(0, 0, 604, 8);
        pauses.WaitEntered(1);
    }
    // Only the 6-byte start frame of code 603 at speed 8 may arrive. Neither its stop frame nor
    // any queued command follows once the stop ends the pause.
    EXPECT_EQ(head.Read(6), Hex("06F1180208E5")) << "the start frame went, and nothing after the stop";
    EXPECT_TRUE(head.Drain().empty());
}

}  // namespace
