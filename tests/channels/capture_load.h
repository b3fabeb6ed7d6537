#pragma once
// The channel set under load, for the thread-safety tests: sixteen synthetic capture channels
// (eight synthetic devices through the capture factory seam) deliver their frames into the
// channel set and the cameras' alarm threads, while other threads load and save the settings,
// open and close playback and take the title and playback turn, and read frames and playback
// times as the remote servers do. Runs until every channel has had enough frames and every
// worker enough rounds.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/synthetic_device.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"

namespace kova_test {

struct ChannelSetUnderLoad {
    CChannelBank& bank;
    ICameraFrameSink& sink;
    std::function<int(uint8_t*, size_t)> save;
    std::function<int(const uint8_t*, size_t)> load;
    std::function<void(int tick)> turn;
    // More user-interface work per settings round (layout changes, mouse events); may be empty.
    std::function<void(int round)> uiRound;
};

// Counts each channel's frames on the way to the channel set.
class CountingSink : public ICameraFrameSink {
public:
    explicit CountingSink(ICameraFrameSink& next) : next_(next) {}
    void DeliverCameraFrame(int channel, const uint8_t* data) override {
        next_.DeliverCameraFrame(channel, data);
        if (channel >= 0 && channel < 16) counts_[static_cast<size_t>(channel)].fetch_add(1);
    }
    int Fewest() const {
        int least = counts_[0].load();
        for (const auto& c : counts_) least = std::min(least, c.load());
        return least;
    }

private:
    ICameraFrameSink& next_;
    std::array<std::atomic<int>, 16> counts_{};
};

inline void RunCaptureLoad(ChannelSetUnderLoad& set, const std::string& recording, int framesPerChannel,
                           int rounds) {
    plat::SetCaptureDeviceFactoryForTest([](const std::string& name) -> std::unique_ptr<plat::CaptureDevice> {
        for (int j = 0; j < plat::kMaxCaptureDevices; ++j)
            if (name == plat::CaptureDeviceName(j))
                return std::make_unique<plat::SyntheticCaptureDevice>(j, plat::kMaxCaptureDevices);
        return nullptr;
    });
    CountingSink counter(set.sink);
    CCaptureCardSet cards;
    cards.SetFrameSink(&counter);
    ASSERT_EQ(cards.OpenAll(), 1);
    ASSERT_EQ(g_nChannels, 16);

    CChannelBank& bank = set.bank;
    for (int i = 0; i < CChannelBank::kCameras; ++i) {
        bank.EnableChannel(i, 1);
        bank.SetChannelShown(i, 1);
    }
    std::vector<uint8_t> first(1 << 20), second(1 << 20);
    const int firstBytes = set.save(first.data(), first.size());
    bank.GetCamera(3)->SetName("Gate");
    bank.EnableChannel(17, 0);
    const int secondBytes = set.save(second.data(), second.size());
    ASSERT_GT(firstBytes, 0);
    ASSERT_GT(secondBytes, 0);
    bank.StartCameras();

    std::atomic<bool> stop{false};
    std::atomic<int> settingsRounds{0}, playbackRounds{0}, readerRounds{0};
    std::vector<std::thread> workers;
    // The user-interface thread: setup screens and remote settings reload the channel set.
    workers.emplace_back([&] {
        std::vector<uint8_t> scratch(1 << 20);
        for (int round = 0; !stop; ++round) {
            EXPECT_GT(set.save(scratch.data(), scratch.size()), 0);
            const bool odd = round % 2 != 0;
            EXPECT_GT(set.load(odd ? second.data() : first.data(), static_cast<size_t>(odd ? secondBytes : firstBytes)), 0);
            if (set.uiRound) set.uiRound(round);
            settingsRounds.fetch_add(1);
        }
    });
    // The command server opens and closes recordings while the core tick plays them.
    workers.emplace_back([&] {
        while (!stop) {
            bank.ClosePlayback();
            EXPECT_TRUE(bank.OpenPlayback(recording));
            bank.GetPlayback().SetStep(playbackRounds % 3);
            bank.GetPlayback().SetDirection(playbackRounds % 2);
            bank.BuildRecordingList();
            playbackRounds.fetch_add(1);
        }
    });
    workers.emplace_back([&] {
        for (int tick = 0; !stop; ++tick) set.turn(tick);
    });
    // The remote servers read frames, alarm states and the playback time.
    workers.emplace_back([&] {
        std::vector<uint8_t> frame(CCamera::kFrameBytes);
        for (int i = 0; !stop; ++i) {
            CCamera* camera = bank.GetCamera(i % CChannelBank::kCameras);
            camera->CopyFrame(frame.data());
            (void)camera->IsAlarmActive(i);
            (void)camera->GetName();
            (void)bank.GetPlayback().GetLastFrameTime();
            readerRounds.fetch_add(1);
        }
    });

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (counter.Fewest() < framesPerChannel || settingsRounds < rounds || playbackRounds < rounds ||
           readerRounds < rounds) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the load did not finish: fewest frames " << counter.Fewest() << ", settings rounds "
                          << settingsRounds << ", playback rounds " << playbackRounds;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (std::thread& t : workers) t.join();
    cards.CloseAll();
    bank.StopCameras();
    plat::SetCaptureDeviceFactoryForTest(nullptr);
}

}  // namespace kova_test
