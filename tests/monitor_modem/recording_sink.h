#pragma once
// A frame sink for tests: it notes what the modem link handed over, and whether two threads
// were ever inside it at once.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "modem_frame_sink.h"

namespace kova_test {

class RecordingSink : public monitor::ModemFrameSink {
public:
    void OnModemFrame(int index, const uint8_t* picture, const std::string& name, bool alarm,
                      const plat::SYSTEMTIME&) override {
        Enter();
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back("frame " + std::to_string(index) + " " + name + (alarm ? " alarm" : ""));
        lastPicture_.assign(picture, picture + 230400);
        Leave();
    }
    void OnModemNoFrame(int index) override {
        Enter();
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back("none " + std::to_string(index));
        Leave();
    }
    void OnModemCallEnded(bool lost) override { ++(lost ? lostCalls : endedCalls); }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> hold(lock_);
        return events_.size();
    }
    std::vector<uint8_t> LastPicture() const {
        std::lock_guard<std::mutex> hold(lock_);
        return lastPicture_;
    }
    bool Overlapped() const { return overlapped_.load(); }
    // Ends of calls told: lost (by the site or the line) and ended by the link itself.
    std::atomic<int> lostCalls{0};
    std::atomic<int> endedCalls{0};

private:
    void Enter() {
        if (inside_.fetch_add(1) != 0) overlapped_ = true;
    }
    void Leave() { inside_.fetch_sub(1); }

    mutable std::mutex lock_;
    std::vector<std::string> events_;
    std::vector<uint8_t> lastPicture_;
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
};

}  // namespace kova_test
