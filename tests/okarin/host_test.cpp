// The host with the built control module loaded as a browser loads it: only trusted library
// files, strings that cross the two shared objects, and the whole road against the real web
// page server on loopback (401, then the page with the right credentials, the control
// created, the viewer run and closed, the module unloaded).
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "control_fixture.h"
#include "viewer_close.h"
#include "peer_spawn.h"
#include "refusing_port.h"
#include "lib/models/user_list.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/base/ports.h"
#include "platform/com/inproc_server.h"
#include "platform/profile/registration_store.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/http_server.h"
#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "webcontrol/host/control_host.h"
#include "webcontrol/host/page_fetch.h"
#include "webcontrol/host/viewer_page.h"

using namespace plat::com;

namespace {

const std::string kModule = std::string(KOVA_PROGRAM_DIR) + "/Okarin.so";
const GUID kControl = *GuidFromString("{3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35}");

class HostTest : public kova_test::StoreTest {
protected:
    void Register() {
        std::string why;
        std::unique_ptr<InprocServer> library = InprocServer::Load(kModule, &why);
        ASSERT_TRUE(library) << why;
        ASSERT_EQ(library->RegisterServer(), S_OK);
    }
};

// The web page server of a recording server, on its port shifted by KOVA_PORT_OFFSET, with
// one viewing account.
struct PageServer {
    PageServer() : saved(g_nChannels) {
        g_nChannels = 2;
        bank = std::make_unique<CChannelBank>(nullptr);
        web.fill(1);
        users.AddUser("alice", "secret", UserAccount::kRemoteView);
        source = std::make_unique<CRemoteVideoSource>(*bank, users, web);
        RemoteServerOptions remote;
        remote.videoPort = 0;
        logins = std::make_unique<CRemoteServer>(remote);
        server = std::make_unique<CHttpServer>(*logins, *source, [] { return std::string("127.0.0.1"); }, HttpServerOptions{});
    }
    ~PageServer() {
        server.reset();
        logins.reset();
        source.reset();
        bank.reset();
        g_nChannels = saved;
    }
    int saved;
    std::unique_ptr<CChannelBank> bank;
    CWebViewFlags web;
    CUserList users;
    std::unique_ptr<CRemoteVideoSource> source;
    std::unique_ptr<CRemoteServer> logins;
    std::unique_ptr<CHttpServer> server;
};

// Closes the viewer as the user does, as soon as it shows; counts the viewers closed.
void CloseViewerWhenShown(int* closed) {
    QTimer::singleShot(10, [closed] {
        if (!kova_test::ClickViewerClose()) return CloseViewerWhenShown(closed);
        ++*closed;
    });
}

}  // namespace

TEST_F(HostTest, LoadsOnlyTrustedLibraryFiles) {
    kova_test::TempDir folder;
    const std::string copy = folder.file("Okarin.so");
    {
        std::ifstream in(kModule, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    struct Case {
        const char* what;
        std::string path;
        mode_t mode;
        bool loads;
    };
    const Case cases[] = {
        {"owner-writable", copy, 0755, true},
        {"group-writable", copy, 0775, false},
        {"world-writable", copy, 0757, false},
        {"a relative path", "Okarin.so", 0755, false},
        {"a folder", folder.path(), 0755, false},
        {"a missing file", folder.file("none.so"), 0755, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(copy.c_str(), c.mode), 0);
        EXPECT_EQ(InprocServerFileProblem(c.path).empty(), c.loads) << c.what;
        std::string why;
        std::unique_ptr<InprocServer> library = InprocServer::Load(c.path, &why);
        EXPECT_EQ(library != nullptr, c.loads) << c.what << ": " << why;
    }
    // The registered path is checked too: a writable library is never created from.
    plat::RegistrationStore store;
    ASSERT_TRUE(store.SetValue("CLSID\\" + GuidToString(kControl) + "\\InprocServer32", {}, copy));
    ASSERT_EQ(chmod(copy.c_str(), 0777), 0);
    okarin::ControlHost host(store);
    std::string problem;
    EXPECT_FALSE(host.Create(kControl, &problem));
    EXPECT_NE(problem.find("written by other users"), std::string::npos) << problem;
}

TEST_F(HostTest, StringsCrossTheTwoSharedObjects) {
    Register();
    const size_t before = LiveBstrCount();
    plat::RegistrationStore store;
    okarin::ControlHost host(store);
    std::string problem;
    ASSERT_TRUE(host.Create(kControl, &problem)) << problem;
    std::string address = "unchanged";
    // The module allocates the reply; the host frees it through the same allocator.
    ASSERT_EQ(host.GetString("RemoteIPAddr", &address), S_OK);
    EXPECT_EQ(address, "");
    EXPECT_EQ(LiveBstrCount(), before);
    EXPECT_EQ(host.library()->CanUnloadNow(), S_FALSE);
    EXPECT_TRUE(host.Close());
}

TEST_F(HostTest, OpensTheRealServersPageWithCredentials) {
    Register();
    PageServer page_server;
    ASSERT_TRUE(page_server.server->Start());

    std::vector<bool> asked;
    int tries = 0;
    const okarin::FetchOutcome fetched = okarin::FetchViewerPage(
        "127.0.0.1", plat::PortNumber(80), [&](const std::string& serverName, bool again) -> std::optional<okarin::Credentials> {
            EXPECT_EQ(serverName, "127.0.0.1");
            asked.push_back(again);
            // A wrong password first: the server answers 401 again.
            return ++tries == 1 ? okarin::Credentials{"alice", "wrong"} : okarin::Credentials{"alice", "secret"};
        });
    ASSERT_TRUE(fetched.ok) << fetched.problem;
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    const okarin::ViewerPageResult page = okarin::ParseViewerPage(fetched.page);
    ASSERT_TRUE(page.ok) << page.problem;
    EXPECT_EQ(page.page.address, "127.0.0.1");

    plat::RegistrationStore store;
    okarin::ControlHost host(store);
    std::string problem;
    ASSERT_TRUE(host.Create(page.page.classId, &problem)) << problem;
    int closed = 0;
    CloseViewerWhenShown(&closed);
    EXPECT_EQ(host.PutString("RemoteIPAddr", page.page.address), S_OK);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(host.Close());  // released, asked, unloaded
}

TEST_F(HostTest, GivesUpWhenTheUserGivesNoCredentials) {
    PageServer page_server;
    ASSERT_TRUE(page_server.server->Start());
    int asked = 0;
    const okarin::FetchOutcome fetched = okarin::FetchViewerPage(
        "127.0.0.1", plat::PortNumber(80), [&](const std::string&, bool) -> std::optional<okarin::Credentials> {
            ++asked;
            return std::nullopt;
        });
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(asked, 1);
}

// A server that cannot be reached is named with the system's reason.
TEST_F(HostTest, AServerThatCannotBeReachedIsReportedWithTheReason) {
    kova_test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const okarin::FetchOutcome fetched = okarin::FetchViewerPage(
        "127.0.0.1", closed.port(), [](const std::string&, bool) -> std::optional<okarin::Credentials> {
            ADD_FAILURE() << "asked for credentials";
            return std::nullopt;
        });
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.problem, "cannot connect to 127.0.0.1 port " + std::to_string(closed.port()) + ": Connection refused");
}

// One Ctrl-C or SIGTERM ends the host with 0, whenever it comes: while the host still fetches
// the page (the request is kept until the name and password dialog opens, which it then
// closes) or while it waits for the user. The host gets a single signal; a host that loses it
// runs into the deadline.
TEST_F(HostTest, OneTerminationRequestEndsTheProgramWhileItAsksForCredentials) {
    PageServer page_server;
    ASSERT_TRUE(page_server.server->Start());
    const std::string program = std::string(KOVA_PROGRAM_DIR) + "/OkarinHost";
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("127.0.0.1"), nullptr};
    for (int signal : {SIGTERM, SIGINT}) {
        pid_t pid = -1;
        ASSERT_EQ(kova_test::SpawnPeer(&pid, program.c_str(), nullptr, args, environ), 0);
        // A signal before the host has installed its handlers would end it by the default
        // action: wait until the kernel shows it caught.
        const auto catches = [pid, signal] {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
            return 0ull;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!catches() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();  // the page server runs on this thread
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the host lost signal " << signal;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << ": status " << status;
    }
}
