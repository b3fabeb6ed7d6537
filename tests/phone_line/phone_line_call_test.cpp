// The telephone line program between two of the platform's modem lines: calls come up with
// the line's rate, the packet link crosses it both ways, and however a call ends (either
// end hangs up, closes its device, or the line fails) the other end learns of it and the
// next call comes up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "line_timings.h"
#include "phone_line_process.h"
#include "platform/modem/tapi_line.h"
#include "temp_dir.h"

namespace {

constexpr int kChannel = 5;


// A computer that talks to its modem by hand.
class RawEnd {
public:
    explicit RawEnd(const std::string& list, const char* name) {
        const size_t at = list.find(std::string(name) + " = ");
        const std::string path = list.substr(at + 9, list.find(' ', at + 9) - at - 9);
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~RawEnd() { Close(); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    void Write(const std::string& text) { ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    // Everything heard until `wanted` is among it (or 10 s).
    std::string ReadUntil(const std::string& wanted) {
        std::string got;
        while (got.find(wanted) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[256];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
};

class PhoneLineCallTest : public ::testing::Test {
protected:
    void Call() {
        ASSERT_EQ(b.Dial("100", plat::kMediaData), 1) << kova_test::ReadWholeFile(tracePath);
        ASSERT_TRUE(WaitUntil([&] { return a.IsConnected() && b.IsConnected(); })) << kova_test::ReadWholeFile(tracePath);
    }
    void OpenBoth() {
        ASSERT_TRUE(line.ok()) << line.ModemList();
        ASSERT_EQ(a.OpenByName("Line A", 0, 0, plat::kMediaData), 1);
        ASSERT_EQ(a.SetAutoAnswer(2), 1);
        ASSERT_EQ(b.OpenByName("Line B", 2, 3, plat::kMediaData), 1);
    }
    // Sends a message each way and checks that it arrives whole.
    void Exchange(size_t size) {
        std::vector<uint8_t> there(size), back(size);
        for (size_t i = 0; i < size; ++i) {
            there[i] = static_cast<uint8_t>(i * 31);
            back[i] = static_cast<uint8_t>(i ^ 0x5a);
        }
        ASSERT_NE(b.SendLinkMessage(there.data(), size, kChannel, 1, 1), 0);
        ASSERT_NE(a.SendLinkMessage(back.data(), size, kChannel, 1, 1), 0);
        std::vector<uint8_t> got(size + 1);
        ASSERT_EQ(a.ReceiveLinkMessage(got.data(), got.size(), 30000, kChannel), size);
        got.resize(size);
        EXPECT_EQ(got, there);
        got.resize(size + 1);
        ASSERT_EQ(b.ReceiveLinkMessage(got.data(), got.size(), 30000, kChannel), size);
        got.resize(size);
        EXPECT_EQ(got, back);
    }

    kova_test::TempDir dir;
    std::string tracePath = dir.file("line.trace");
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs({"--trace", tracePath, "--decode"})};
    CTapiLine a{LineTimings()};
    CTapiLine b{LineTimings()};
};

TEST_F(PhoneLineCallTest, ACallCarriesTheLinkBothWaysAndTheTraceShowsItsFrames) {
    OpenBoth();
    Call();
    Exchange(3000);  // six fragments each way
    b.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return !a.IsConnected(); }));
    ASSERT_EQ(line.Stop(), 0);

    const std::string trace = kova_test::ReadWholeFile(tracePath);
    for (const char* expected : {"B> ATD100\\r", "A< \\r\\nRING\\r\\n", "A> ATA\\r", "call up at 1000000 bit/s",
                                 "B< \\r\\nCONNECT 1000000\\r\\n", "B>A fm10 channel 5 message 1 fragment 5/6, 295 bytes",
                                 "A>B fm10 channel 5 message 1 fragment 0/6, 541 bytes: data, acknowledgement wanted",
                                 "fragment 5: acknowledgement, check ok", "end B hung up: call ended",
                                 "A< \\r\\nNO CARRIER\\r\\n"})
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << "\n" << trace;
    EXPECT_EQ(trace.find("check bad"), std::string::npos);
}

// However the call ends, the other end sees the carrier go and a new call comes up.
TEST_F(PhoneLineCallTest, EitherEndOrTheLineEndingTheCallIsSeenAtTheOtherEnd) {
    OpenBoth();
    struct Case {
        const char* how;
        std::function<void()> end;
        std::function<bool()> ended;
    };
    const Case cases[] = {
        {"the caller hangs up", [&] { b.HangUp(); }, [&] { return !a.IsConnected(); }},
        {"the answering end hangs up", [&] { a.HangUp(); }, [&] { return !b.IsConnected(); }},
        {"the line fails", [&] { line.Fault(); }, [&] { return !a.IsConnected() && !b.IsConnected(); }},
    };
    for (const Case& c : cases) {
        Call();
        Exchange(100);
        c.end();
        EXPECT_TRUE(WaitUntil(c.ended)) << c.how << "\n" << kova_test::ReadWholeFile(tracePath);
        ASSERT_TRUE(WaitUntil([&] { return !a.IsConnected() && !b.IsConnected(); })) << c.how;
    }
    Call();
    Exchange(100);
    EXPECT_EQ(a.AnswersSent(), 4);
}

// A computer that closes its modem's device (its DTR drops) ends the call; the modem is
// reset for the next computer that opens it.
TEST_F(PhoneLineCallTest, ClosingTheDeviceEndsTheCall) {
    ASSERT_TRUE(line.ok());
    ASSERT_EQ(a.OpenByName("Line A", 0, 0, plat::kMediaData), 1);
    ASSERT_EQ(a.SetAutoAnswer(2), 1);
    {
        RawEnd raw(line.ModemList(), "Line B");
        raw.Write("ATD100\r");
        const std::string heard = raw.ReadUntil("CONNECT");
        EXPECT_NE(heard.find("ATD100\r\r\nCONNECT 1000000\r\n"), std::string::npos) << heard;
        ASSERT_TRUE(WaitUntil([&] { return a.IsConnected(); }));
    }
    ASSERT_TRUE(WaitUntil([&] { return !a.IsConnected(); }));
    ASSERT_EQ(b.OpenByName("Line B", 2, 3, plat::kMediaData), 1);
    Call();
    Exchange(600);
}

TEST_F(PhoneLineCallTest, DialsThatReachNobodyEndWithTheirResultCodes) {
    ASSERT_TRUE(line.ok());
    RawEnd raw(line.ModemList(), "Line B");
    struct Case {
        const char* command;
        const char* result;
    };
    // Line A's device is not open: its modem rings, but no computer answers it.
    for (const Case& c : {Case{"ATD200\r", "BUSY"}, Case{"ATD555\r", "NO CARRIER"}, Case{"ATS7=1D100\r", "NO CARRIER"}}) {
        raw.Write(c.command);
        const std::string heard = raw.ReadUntil(c.result);
        EXPECT_NE(heard.find(std::string("\r\n") + c.result + "\r\n"), std::string::npos) << c.command << heard;
        EXPECT_EQ(heard.find("CONNECT"), std::string::npos) << c.command;
    }
}

}  // namespace
