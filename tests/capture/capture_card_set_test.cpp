/*
 * Checks that a capture card set opens only the fake devices the installed factory reports, gives
 * each device's two inputs their own channels, sends each frame to the channel of its input, turns
 * per-channel picture settings into level calls on the right device input, and stops delivery on
 * CloseAll. UseDevices installs a factory lambda that counts every open request and builds a
 * FakeCaptureDevice for each name matching a present device number. Each fake stamps its device
 * number and input into bytes 0 and 1 of every frame, and RecordingSink collects those pairs per
 * channel. The set's channel count is read from the global g_nChannels after OpenAll.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "fake_capture_device.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/camera_frame_sink.h"

namespace {

using capture_test::FakeCaptureDevice;
using capture_test::LevelCall;

// Records which device input each channel's frames came from.
class RecordingSink : public ICameraFrameSink {
public:
    // Bytes 0 and 1 are the device number and input from FakeCaptureDevice. A channel fed by two
    // different inputs ends up with two pairs in its set, which the routing test reports as
    // mixing. notify_all wakes any WaitForChannels caller to recheck its count.
    void DeliverCameraFrame(int channel, const uint8_t* data) override {
        std::lock_guard<std::mutex> l(lock_);
        sources_[channel].insert({data[0], data[1]});
        ++frames_;
        changed_.notify_all();
    }
    // Waits (bounded) until `channels` channels have had a frame.
    bool WaitForChannels(size_t channels) {
        std::unique_lock<std::mutex> l(lock_);
        // Counts distinct channels seen, not frames. The predicate is rechecked on every wake-up,
        // and the call returns false if the count is still short after 20 seconds.
        return changed_.wait_for(l, std::chrono::seconds(20), [&] { return sources_.size() >= channels; });
    }
    // Returns a copy taken under the lock, so callers can inspect it while capture threads keep
    // delivering.
    std::map<int, std::set<std::pair<int, int>>> Sources() {
        std::lock_guard<std::mutex> l(lock_);
        return sources_;
    }
    long Frames() {
        std::lock_guard<std::mutex> l(lock_);
        return frames_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, std::set<std::pair<int, int>>> sources_;
    long frames_ = 0;
};

// Installs fake devices with the given numbers for the life of the fixture.
class CaptureCardSetTest : public ::testing::Test {
protected:
    // The lambda captures this and reads present_ on each call, and every name asked for bumps
    // opens_, including names that get nullptr. Calling this again replaces both the present set
    // and the factory.
    void UseDevices(std::set<int> present) {
        present_ = std::move(present);
        plat::SetCaptureDeviceFactoryForTest([this](const std::string& name) -> std::unique_ptr<plat::CaptureDevice> {
            ++opens_;
            for (int d : present_)
                if (name == plat::CaptureDeviceName(d))
                    return std::make_unique<FakeCaptureDevice>(d, &levels_, &levelLock_);
            // Names of absent devices get nullptr; with no device present, NoDeviceOpensNothing
            // expects OpenAll to return 0.
            return nullptr;
        });
    }
    // Clears the factory so no later test reaches a lambda bound to this fixture after it is
    // destroyed.
    void TearDown() override { plat::SetCaptureDeviceFactoryForTest(nullptr); }

    // Copied under levelLock_, the same mutex the fakes hold while appending.
    std::vector<LevelCall> Levels() {
        std::lock_guard<std::mutex> l(levelLock_);
        return levels_;
    }

    std::set<int> present_;
    std::atomic<int> opens_{0};
    std::mutex levelLock_;
    std::vector<LevelCall> levels_;
    RecordingSink sink_;
};

// With no device present, OpenAll returns 0, no channels exist, the set is not open and channel 0
// has no graph.
TEST_F(CaptureCardSetTest, NoDeviceOpensNothing) {
    UseDevices({});
    CCaptureCardSet set;
    set.SetFrameSink(&sink_);
    EXPECT_EQ(set.OpenAll(), 0);
    EXPECT_EQ(g_nChannels, 0);
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(set.GetGraph(0), nullptr);
}

// Two devices give 2 × 2 = 4 channels. A second OpenAll on an open set returns 1 without asking
// the factory again (opens_ unchanged) and keeps the same graph.
TEST_F(CaptureCardSetTest, OpenAllOnAnOpenSetTouchesNoDevice) {
    UseDevices({0, 1});
    CCaptureCardSet set;
    set.SetFrameSink(&sink_);
    ASSERT_EQ(set.OpenAll(), 1);
    const int opens = opens_.load();
    CCaptureGraph* first = set.GetGraph(0);
    EXPECT_EQ(set.OpenAll(), 1);
    EXPECT_EQ(opens_.load(), opens);
    EXPECT_EQ(set.GetGraph(0), first);
    EXPECT_EQ(g_nChannels, 4);
    // Closing keeps the channel count; reopening works.
    set.CloseAll();
    // CloseAll leaves g_nChannels at its last value; only OpenAll is checked to recompute it.
    EXPECT_EQ(g_nChannels, 4);
    EXPECT_EQ(set.OpenAll(), 1);
}

// For each device set there must be twice as many channels as devices. Each channel must receive
// frames from exactly one (device, input) pair, and no two channels may share a pair. A few
// channels are then checked against the expected numbering, e.g. with devices 4-7, device 4's
// inputs take channels 0 and 4, as device 0's would.
TEST_F(CaptureCardSetTest, FramesReachTheChannelsOfTheirInputs) {
    struct Case {
        const char* name;
        std::set<int> devices;
        std::map<int, std::pair<int, int>> expected;  // channel -> (device, input), a sample
    };
    const Case cases[] = {
        {"devices 4-7", {4, 5, 6, 7}, {{4, {4, 1}}, {3, {7, 0}}, {5, {5, 1}}, {0, {4, 0}}}},
        {"one device", {2}, {{0, {2, 0}}, {1, {2, 1}}}},
        // Device 0 and device 3's input 0 keep their classic channels below six; the others
        // take the free ones in device order.
        {"three devices", {0, 3, 6}, {{0, {0, 0}}, {4, {0, 1}}, {3, {3, 0}}, {1, {3, 1}}, {2, {6, 0}}, {5, {6, 1}}}},
        {"devices 0-7", {0, 1, 2, 3, 4, 5, 6, 7}, {{14, {6, 1}}, {8, {4, 0}}, {7, {3, 1}}}},
    };
    // Each case gets a fresh sink and set, and UseDevices swaps in a factory for that case's
    // devices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevices(c.devices);
        RecordingSink sink;
        CCaptureCardSet set;
        set.SetFrameSink(&sink);
        ASSERT_EQ(set.OpenAll(), 1);
        const int n = 2 * static_cast<int>(c.devices.size());
        EXPECT_EQ(g_nChannels, n);
        // The fake alternates its inputs, so once all n channels have seen a frame, both inputs of
        // every device have delivered.
        ASSERT_TRUE(sink.WaitForChannels(static_cast<size_t>(n)));
        // Closed before the snapshot, so no frames arrive while it is checked (see
        // NoFrameArrivesAfterCloseAll).
        set.CloseAll();
        const auto sources = sink.Sources();
        ASSERT_EQ(static_cast<int>(sources.size()), n);
        std::set<std::pair<int, int>> inputs;
        for (const auto& [channel, from] : sources) {
            EXPECT_GE(channel, 0);
            EXPECT_LT(channel, n);
            // ASSERT rather than EXPECT, since *from.begin() below would silently pick one of the
            // mixed inputs.
            ASSERT_EQ(from.size(), 1u) << "channel " << channel << " mixes inputs";
            inputs.insert(*from.begin());
        }
        // n channels and n distinct inputs together mean channels and inputs pair up one to one.
        EXPECT_EQ(static_cast<int>(inputs.size()), n);  // every input has its own channel
        for (const auto& [channel, input] : c.expected)
            EXPECT_EQ(*sources.at(channel).begin(), input) << "channel " << channel;
    }
}

// Channels follow the devices 4-7 layout, and levels go from the 0-255 range to 0-10000 at the
// device: 255 → 10000, 127 → 4980, 0 → 0, and 300 is clamped to 255 → 10000. Channels 8 and -1 do
// not exist and must produce no device call.
TEST_F(CaptureCardSetTest, PictureValuesGoToTheChannelsInput) {
    UseDevices({4, 5, 6, 7});
    CCaptureCardSet set;
    set.SetFrameSink(&sink_);
    ASSERT_EQ(set.OpenAll(), 1);
    set.SetBrightness(255, 5);   // device 5 (slot 1), input 1
    set.SetContrast(127, 3);     // device 7 (slot 3), input 0
    set.SetHue(0, 4);            // device 4, input 1
    set.SetSaturation(300, 0);   // clamped to 255
    set.SetBrightness(10, 8);    // no such channel: ignored
    set.SetBrightness(10, -1);
    const auto levels = Levels();
    struct Expected {
        int device, input;
        plat::PictureControl control;
        int level;
    };
    const Expected expected[] = {
        {5, 1, plat::PictureControl::kBrightness, 10000},
        {7, 0, plat::PictureControl::kContrast, 4980},
        {4, 1, plat::PictureControl::kHue, 0},
        {4, 0, plat::PictureControl::kSaturation, 10000},
    };
    // Exactly four recorded calls also proves that the two out-of-range settings reached no
    // device.
    ASSERT_EQ(levels.size(), std::size(expected));
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].device, expected[i].device);
        EXPECT_EQ(levels[i].input, expected[i].input);
        EXPECT_EQ(levels[i].control, expected[i].control);
        EXPECT_EQ(levels[i].level, expected[i].level);
    }
}

// Once CloseAll returns, the frame count must stay the same over the next 30 ms.
TEST_F(CaptureCardSetTest, NoFrameArrivesAfterCloseAll) {
    UseDevices({0, 1, 2});
    CCaptureCardSet set;
    set.SetFrameSink(&sink_);
    ASSERT_EQ(set.OpenAll(), 1);
    // Waiting for all six channels ensures all three devices are streaming before the close.
    ASSERT_TRUE(sink_.WaitForChannels(6));
    set.CloseAll();
    const long frames = sink_.Frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(sink_.Frames(), frames);
}

}  // namespace
