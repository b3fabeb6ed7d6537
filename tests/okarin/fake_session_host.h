#pragma once
// A host for the viewer session without a loop: links are scripted peers the test drives
// (connect results and bytes read), drawing, beeps and messages are counted, and the tick
// count is the test's.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/tick.h"
#include "webcontrol/viewer/session/session_host.h"

namespace okarin_test {

struct ScriptedPeer {
    std::string address;
    int port = 0;
    okarin::LinkEvents* events = nullptr;
    std::vector<std::vector<uint8_t>> sent;
    bool closed = false;
    bool sendFails = false;  // every send reports a failure
    bool alive = true;       // the link object still exists
};

class ScriptedLink : public okarin::Link {
public:
    explicit ScriptedLink(std::shared_ptr<ScriptedPeer> peer) : peer_(std::move(peer)) {}
    ~ScriptedLink() override { peer_->alive = false; }
    bool Connect(const std::string& address, int port) override {
        peer_->address = address;
        peer_->port = port;
        return true;
    }
    long Send(const void* data, size_t size) override {
        if (peer_->closed || peer_->sendFails) return -1;
        const auto* p = static_cast<const uint8_t*>(data);
        peer_->sent.emplace_back(p, p + size);
        return static_cast<long>(size);
    }
    void Close() override { peer_->closed = true; }

private:
    std::shared_ptr<ScriptedPeer> peer_;
};

class FakeSessionHost : public okarin::SessionHost {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override {
        auto peer = std::make_shared<ScriptedPeer>();
        peer->events = events;
        peers.push_back(peer);
        return std::make_unique<ScriptedLink>(peer);
    }
    void DrawChannel(int channel) override {
        ++draws[channel];
        if (drawn) drawn(channel);
    }
    void Beep() override { ++beeps; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    // The newest live link to `port` (a shifted well-known port).
    std::shared_ptr<ScriptedPeer> Latest(int port) const {
        for (auto it = peers.rbegin(); it != peers.rend(); ++it)
            if ((*it)->port == port && (*it)->alive) return *it;
        return nullptr;
    }
    int CountTo(int port) const {
        int n = 0;
        for (const auto& p : peers) n += p->port == port ? 1 : 0;
        return n;
    }

    std::vector<std::shared_ptr<ScriptedPeer>> peers;
    std::map<int, int> draws;
    // Called for every draw when set (a test's renderer).
    std::function<void(int)> drawn;
    int beeps = 0;
    std::vector<std::string> messages;
};

// The process's tick count, set by the test.
class FakeTicks {
public:
    explicit FakeTicks(plat::Tick start = 1000000) : now_(start) {
        plat::SetTickSourceForTest([this] { return now_; });
    }
    ~FakeTicks() { plat::SetTickSourceForTest({}); }
    void Advance(uint32_t ms) { now_ += ms; }
    plat::Tick now() const { return now_; }

private:
    plat::Tick now_;
};

}  // namespace okarin_test
