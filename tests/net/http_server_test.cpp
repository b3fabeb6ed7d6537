// The web page server on TCP 80 with curl as the browser, and the head reader alone: the page
// with its addresses filled in, the 400, 401 and 501 answers, the scheme's name in any case,
// credentials without a colon, the head bound and the deadline of a slow head, and the
// connection limits per address.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/http_request.h"
#include "server/net/http_server.h"
#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "tests/net/loopback_client.h"
#include "tests/net/net_server_fixture.h"

using kova_test::LoopbackClient;
using kova_test::PumpUntil;

namespace {

// Two channels; alice may only view, setter may only set up, and a guest name is on. The remote
// server is built but never started. The page server listens on a port the system picks, closes a
// head that has not ended after 400 ms, and checks every 50 ms.
class HttpServerTest : public kova_test::NetServerTest {
protected:
    HttpServerTest() : NetServerTest(2) {}
    void SetUp() override {
        NetServerTest::SetUp();
        users_.AddUser("alice", "secret", UserAccount::kRemoteView);
        users_.AddUser("setter", "pw", UserAccount::kRemoteSetup);
        users_.SetGuestSettings(GuestSettings{true, "LOOKONLY"});
        // Not started: the page server asks it only for its logins and their throttle.
        RemoteServerOptions remote;
        remote.videoPort = 0;
        // A high failure limit keeps the failed logins of these tests from blocking the loopback
        // address for later requests.
        remote.throttle.maxFailures = 1000;
        remote_ = std::make_unique<CRemoteServer>(remote);
        HttpServerOptions options;
        options.port = 0;
        options.headDeadlineMs = 400;
        options.checkMs = 50;
        // The address is read through this lambda for each answer, so setting publicAddress_ after
        // Start still changes the next page. The curl test depends on this.
        server_ = std::make_unique<CHttpServer>(*remote_, *video_, [this] { return publicAddress_; }, options);
        ASSERT_TRUE(server_->Start());
    }
    // The page server refers to *remote_ and *video_, so it must end before the base TearDown
    // resets the remote server.
    void TearDown() override {
        server_.reset();
        NetServerTest::TearDown();
    }

    // Sends `request` raw and returns all the server answers before it closes.
    std::string Raw(const std::string& request) {
        // Drain returns false only when the server has closed, so every request sent here must end
        // in a close. A server that keeps the connection open fails the check after PumpUntil's
        // 5000 ms default.
        LoopbackClient c(server_->Port());
        c.Send(reinterpret_cast<const uint8_t*>(request.data()), request.size());
        std::vector<uint8_t> got;
        EXPECT_TRUE(PumpUntil([&] { return !c.Drain(&got); }));
        return std::string(got.begin(), got.end());
    }

    std::string publicAddress_;
    std::unique_ptr<CHttpServer> server_;
};

}  // namespace

TEST_F(HttpServerTest, AnswersByRequestLineAndCredentials) {
    users_.AddUser("carol", "\xe1\xb6\xac!\xc6\x9a", UserAccount::kRemoteView);
    const std::string alice = "Authorization: Basic YWxcN1T6w3LerkR7\r\n";  // alice:secret
    // Only the start of each answer is compared, and the server's answers use bare line feeds. A
    // request line without a version gets a 400 that begins with a space where the version would
    // stand. An empty `begins` means the connection closes with nothing written, as for the
    // picture path.
    struct Case {
        const char* what;
        std::string request;
        std::string begins;
    } cases[] = {
        {"two tokens", "GET /\r\n" + alice + "\r\n", " 400 Bad Request\nServer: KOVA\nConnection: close\n\n"},
        {"no credentials", "GET / HTTP/1.0\r\n\r\n",
         "HTTP/1.0 401 Unauthorized\nServer: KOVA\nWWW-Authenticate: Basic realm=\"KOVA\"\nConnection: close\n\n"},
        {"wrong password", "GET / HTTP/1.0\nAuthorization: Basic YWxpY2U6d3Jvbmc=\n\n", "HTTP/1.0 401"},
        {"no view right", "GET / HTTP/1.0\nAuthorization: Basic c2V0dGVyOnB3\n\n", "HTTP/1.0 401"},
        {"header name in small letters", "GET / HTTP/1.0\nauthorization: Basic YWxcN1T6w3LerkR7\n\n", "HTTP/1.0 401"},
        {"POST", "POST / HTTP/1.1\r\n" + alice + "\r\n", "HTTP/1.1 501 Not Implemented\nServer: KOVA\nConnection: close\n\n"},
        {"picture path", "GET /Zelt.jpg HTTP/1.1\r\n" + alice + "\r\n", ""},
        {"page", "GET / HTTP/1.1\r\n" + alice + "\r\n", "HTTP/1.1 200 OK\nServer: KOVA\nConnection: close\nLast-Modified: "},
        {"scheme in capitals, bare line feeds", "GET / HTTP/1.1\nAuthorization: BASIC YWxcN1T6w3LerkR7\n\n", "HTTP/1.1 200 OK"},
        {"guest without a colon", "GET / HTTP/1.1\nAuthorization: basic bG9va29ubHk=\n\n", "HTTP/1.1 200 OK"},
        // The base64 text of carol's credentials holds the scheme's name in another case.
        {"credentials holding the scheme's name", "GET / HTTP/1.1\nAuthorization: Basic Y2Fyb2w64basIcaa\n\n",
         "HTTP/1.1 200 OK"},
    };
    // Each case gets a connection of its own, and SCOPED_TRACE names the case that fails.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string answer = Raw(k.request);
        EXPECT_EQ(answer.substr(0, k.begins.size()), k.begins);
        // With an empty `begins` the comparison above always holds, so this check carries the
        // case.
        if (k.begins.empty()) {
            EXPECT_TRUE(answer.empty());
        }
    }
}

// -0 makes curl speak HTTP/1.0, and the trailing & makes the shell return at once. A blocking call
// would stop the event loop the server runs in, and curl would never be answered.
TEST_F(HttpServerTest, CurlGetsThePageWithTheAddressItReached) {
    const std::string out = ::testing::TempDir() + "/page.html";
    const std::string command = "curl -s -0 --max-time 20 -u alice:secret -o " + out + " http://127.0.0.1:" +
                                std::to_string(server_->Port()) + "/ &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string page;
    // The file is polled until the closing html tag appears, for up to 20 s.
    ASSERT_TRUE(PumpUntil([&] {
        FILE* f = std::fopen(out.c_str(), "rb");
        if (!f) return false;
        char buffer[4096];
        // A single read of 4096 bytes is taken, so the page must fit in that to be seen whole.
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        page.assign(buffer, n);
        return page.find("</html>") != std::string::npos;
    }, 20000));
    EXPECT_EQ(page, http_request::Page("127.0.0.1"));
    EXPECT_NE(page.find("CODEBASE=\"http://127.0.0.1:7741/Okarin.cab\""), std::string::npos);
    EXPECT_NE(page.find("Connection1.RemoteIPAddr = \"127.0.0.1\""), std::string::npos);

    // The configured address now replaces the one the client reached, in the very next answer.
    publicAddress_ = "203.0.113.9";
    const std::string answer = Raw("GET / HTTP/1.0\nAuthorization: Basic YWxcN1T6w3LerkR7\n\n");
    EXPECT_NE(answer.find(http_request::Page("203.0.113.9")), std::string::npos);
}

// An address from a copied or crafted configuration file cannot put script into the page.
TEST_F(HttpServerTest, AnAddressCannotLeaveItsPlaceInThePage) {
    // The page built for a plain address is the yardstick. For each odd address, every count of <,
    // >, double quote and single quote in the served page must equal the count in the yardstick,
    // so the address added none of them.
    const std::string page = http_request::Page("127.0.0.1");
    for (const std::string& hostile : {std::string("x\"  \n </script><script>alert(1)</script>"),
                                      std::string("a\" onload=\"alert(1)"), std::string("<b>&amp;'\0")}) {
        publicAddress_ = hostile;
        const std::string answer = Raw("GET / HTTP/1.0\nAuthorization: Basic YWxcN1T6w3LerkR7\n\n");
        const size_t at = answer.find("<html>");
        ASSERT_NE(at, std::string::npos) << answer;
        const std::string got = answer.substr(at);
        // The page keeps its own markup and quotes, and not one more.
        for (const char* part : {"<", ">", "\"", "'"}) {
            size_t inPage = 0, inGot = 0;
            // Each search starts one past the last hit, so every occurrence is counted once.
            for (size_t i = page.find(part); i != std::string::npos; i = page.find(part, i + 1)) ++inPage;
            for (size_t i = got.find(part); i != std::string::npos; i = got.find(part, i + 1)) ++inGot;
            EXPECT_EQ(inGot, inPage) << part << " in " << got;
        }
    }
    // A host name passes into the script line unchanged.
    publicAddress_ = "cams.example.org";
    EXPECT_NE(Raw("GET / HTTP/1.0\nAuthorization: Basic YWxcN1T6w3LerkR7\n\n")
                  .find("Connection1.RemoteIPAddr = \"cams.example.org\""),
              std::string::npos);
}

// The partial head never reaches its empty line. The server closes after its 400 ms deadline and
// writes nothing, and 3000 ms leaves room for the check interval.
TEST_F(HttpServerTest, ASlowHeadIsClosedWithoutAnAnswerAndAnOversizedOneGetsTheBadRequestText) {
    LoopbackClient slow(server_->Port());
    const std::string part = "GET / HTTP/1.0\r\nX: ";
    slow.Send(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    std::vector<uint8_t> got;
    EXPECT_TRUE(PumpUntil([&] { return !slow.Drain(&got); }, 3000));
    EXPECT_TRUE(got.empty());

    // The answer arrives whole although the server never reads the rest of the head.
    const std::string big = "GET / HTTP/1.0\r\nX: " + std::string(60000, 'a') + "\r\n\r\n";
    EXPECT_EQ(Raw(big), " 400 Bad Request\nServer: KOVA\nConnection: close\n\n");
}

// Four source addresses with eight connections each make 32. Each connection waits until the count
// has grown, so the order is fixed. A ninth from a busy address is closed and the count stays 32,
// while a browser from a new address still gets the page. The last check asks only that the oldest
// crowd connection has ended by then.
TEST_F(HttpServerTest, ConnectionsOfBusyAddressesCannotShutOutABrowserOfAnotherAddress) {
    std::vector<std::unique_ptr<LoopbackClient>> crowd;
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 8; ++i) {
            crowd.push_back(std::make_unique<LoopbackClient>(server_->Port(), "127.0.0." + std::to_string(a)));
            ASSERT_TRUE(PumpUntil([&] { return server_->ConnectionCount() == crowd.size(); }));
        }
    LoopbackClient ninth(server_->Port(), "127.0.0.2");
    EXPECT_TRUE(ninth.SeesEnd());
    EXPECT_EQ(server_->ConnectionCount(), 32u);
    LoopbackClient browser(server_->Port(), "127.0.0.20");
    const std::string request = "GET / HTTP/1.0\nAuthorization: Basic YWxcN1T6w3LerkR7\n\n";
    browser.Send(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    std::vector<uint8_t> got;
    EXPECT_TRUE(PumpUntil([&] { return !browser.Drain(&got); }));
    EXPECT_NE(std::string(got.begin(), got.end()).find(" 200 OK"), std::string::npos);
    EXPECT_TRUE(crowd.front()->SeesEnd());
}

// Add reports Complete and sets `used` to the length of the head, so "body" is left over. Lines
// keep their line feed and drop any carriage return, so both endings give the same lines.
TEST(HttpHeadReaderTest, LinesEndAtTheEmptyLineAndCarriageReturnsAreDropped) {
    for (const std::string head : {"GET / HTTP/1.0\r\nA: b\r\n\r\nbody", "GET / HTTP/1.0\nA: b\n\nbody"}) {
        http_request::HeadReader reader;
        size_t used = 0;
        ASSERT_EQ(reader.Add(reinterpret_cast<const uint8_t*>(head.data()), head.size(), &used),
                  http_request::HeadReader::State::Complete);
        EXPECT_EQ(head.substr(used), "body");
        EXPECT_EQ(reader.Lines(), (std::vector<std::string>{"GET / HTTP/1.0\n", "A: b\n"}));
    }
    // Base64 decodes with or without the trailing padding.
    EXPECT_EQ(http_request::DecodeBase64("YWxcN1T6w3LerkR7"), "alice:secret");
    EXPECT_EQ(http_request::DecodeBase64("YQ"), "a");
    EXPECT_EQ(http_request::DecodeBase64("YWI="), "ab");
}
