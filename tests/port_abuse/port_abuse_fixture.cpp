/*
 * Starts the whole server application in-process for the port tests, with synthetic cameras and
 * three accounts that share one password. It stops the application with SIGTERM, as a service
 * manager would. RunBesideServer runs client work on a second thread while the test thread keeps
 * processing the application's events. Free helpers build settings requests, Basic credentials and
 * page requests, and read the process's resident memory.
 */
#include "port_abuse_fixture.h"

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <fstream>

#include "lib/models/user_list.h"
#include "platform/base/little_endian.h"
#include "platform/base/signals.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server/app/main_window.h"
#include "lib/protocol/settings_protocol.h"
#include "ui_support.h"

namespace kova_test {

void RunningServerTest::SetUp() {
    ServerTest::SetUp();
    // Four cameras at a modest rate: the abuse, not the capture, should load the machine.
    setenv("KOVA_SYNTHETIC_DEVICES", "2", 1);
    setenv("KOVA_SYNTHETIC_FPS", "10", 1);
    plat::InitProcessSignals();
    ASSERT_TRUE(app_.InitInstance(KOVA_PROGRAM_DIR));
    window_ = app_.GetMainWindow();
    ASSERT_NE(window_, nullptr);
    core_ = window_->GetCore();
    ASSERT_NE(core_, nullptr);
    CUserList& users = core_->GetUserList();
    // Three accounts: a viewer, one that may also change settings, and one with no rights.
    ASSERT_TRUE(users.AddUser(kViewer, kPassword, UserAccount::kRemoteView));
    ASSERT_TRUE(users.AddUser(kSetter, kPassword, UserAccount::kRemoteView | UserAccount::kRemoteSetup));
    ASSERT_TRUE(users.AddUser(kNoRights, kPassword, 0));
    ASSERT_TRUE(ServerServicesOf(*core_).GetRemoteServer().IsStarted());
    ASSERT_NE(ServerServicesOf(*core_).GetCommandServer(), nullptr);
    ASSERT_NE(ServerServicesOf(*core_).GetHttpServer(), nullptr);
}

void RunningServerTest::TearDown() {
    if (app_.GetMainWindow()) {
        // The way an operator's service manager ends it.
        std::raise(SIGTERM);
        // EXPECT_TRUE fails the test if the main window is still there when ProcessEventsUntil
        // gives up; ExitInstance runs either way.
        EXPECT_TRUE(ProcessEventsUntil([&] { return app_.GetMainWindow() == nullptr; }));
    }
    app_.ExitInstance();
    unsetenv("KOVA_SYNTHETIC_DEVICES");
    unsetenv("KOVA_SYNTHETIC_FPS");
    ServerTest::TearDown();
}

void RunningServerTest::RunBesideServer(const std::function<void()>& peerWork) {
    std::atomic<bool> done{false};
    std::thread peer([&] {
        peerWork();
        done = true;
    });
    // The server's events are processed on this thread while the peers work. After 60 s it stops
    // waiting, but join still holds until peerWork returns, which keeps the captured references
    // valid.
    ProcessEventsUntil([&] { return done.load(); }, std::chrono::seconds(60));
    peer.join();
}

std::string SettingsRequest(int kind, const std::string& name, const std::string& password, int slot) {
    std::string r(settings_protocol::kGetRequestBytes, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(r.data());
    plat::StoreLe32(bytes + settings_protocol::kKindOffset, static_cast<uint32_t>(kind));
    // Names and passwords are cut to 31 bytes, and the rest of the zero-filled request stays zero;
    // "carol" takes five bytes followed by zeros.
    std::memcpy(bytes + settings_protocol::kNameOffset, name.data(), std::min(name.size(), size_t{31}));
    std::memcpy(bytes + settings_protocol::kPasswordOffset, password.data(), std::min(password.size(), size_t{31}));
    plat::StoreLe32(bytes + settings_protocol::kSlotOffset, static_cast<uint32_t>(slot));
    return r;
}

std::string BasicCredentials(const std::string& name, const std::string& password) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = name + ":" + password;
    std::string out;
    // Standard Base64, taken three bytes at a time. "alice:secret" is 12 bytes and gives 16
    // characters with no padding, while a 13-byte input ends on one byte and gives two characters
    // plus "==".
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::string PageRequest(const std::string& credentials) {
    // Uses HTTP/1.0 and adds the Authorization header only when credentials are given; the empty
    // line ends the head.
    std::string head = "GET / HTTP/1.0\r\n";
    if (!credentials.empty()) head += "Authorization: Basic " + credentials + "\r\n";
    return head + "\r\n";
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace kova_test
