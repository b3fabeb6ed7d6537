#pragma once
// The whole server, started as the program starts it, on simulated cameras and the test's
// port offset, with three accounts: one that may view, one that may view and set up
// cameras, and one without rights.
#include <functional>
#include <string>

#include "server/app/dvr_app.h"
#include "tests/server_app/server_fixture.h"

class CDvrCore;
class CMainWindow;

namespace kova_test {

// The accounts the server is started with (all with one password).
inline constexpr const char* kViewer = "alice";
inline constexpr const char* kSetter = "carol";
inline constexpr const char* kNoRights = "bob";
inline constexpr const char* kPassword = "secret";

class RunningServerTest : public ServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CDvrCore& Core() const { return *core_; }
    // Runs a peer's work on a thread of its own while the server's loop runs here.
    void RunBesideServer(const std::function<void()>& peerWork);

    CDvrApp app_;
    CMainWindow* window_ = nullptr;
    CDvrCore* core_ = nullptr;
};

// A 263-byte settings request of `kind` (0 get, 1 set) for `slot`, with no blob.
std::string SettingsRequest(int kind, const std::string& name, const std::string& password, int slot);
// An HTTP request head for the page, with Basic credentials when `credentials` is not empty.
std::string PageRequest(const std::string& credentials);
// "name:password" in base64, as a browser sends it.
std::string BasicCredentials(const std::string& name, const std::string& password);
// The process's resident memory in kB.
long ResidentKb();

}  // namespace kova_test
