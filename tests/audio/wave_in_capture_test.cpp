#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/wave_device.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "temp_dir.h"
#include "server/capture/wave_in_capture.h"

namespace {

// Records as fast as it is read: 16-bit samples counting up from 0, wrapping at 65536.
class CountingWaveIn : public plat::WaveIn {
public:
    explicit CountingWaveIn(std::atomic<long>* produced) : produced_(produced) {}
    size_t Read(uint8_t* buffer, size_t bytes, plat::Event& stop) override {
        if (stop.IsSet()) return 0;
        bytes &= ~size_t{1};
        for (size_t i = 0; i < bytes; i += 2) {
            std::memcpy(buffer + i, &next_, 2);
            ++next_;
        }
        *produced_ += static_cast<long>(bytes);
        std::this_thread::yield();
        return bytes;
    }
    bool IsNull() const override { return false; }

private:
    uint16_t next_ = 0;
    std::atomic<long>* produced_;
};

// Blocks in Read until stopped, as a quiet device between pieces.
class IdleWaveIn : public plat::WaveIn {
public:
    size_t Read(uint8_t*, size_t, plat::Event& stop) override {
        stop.Wait();
        return 0;
    }
    bool IsNull() const override { return false; }
};

// A device that is gone: every read fails at once.
class UnpluggedWaveIn : public plat::WaveIn {
public:
    explicit UnpluggedWaveIn(std::atomic<int>* reads) : reads_(reads) {}
    size_t Read(uint8_t*, size_t, plat::Event&) override {
        ++*reads_;
        return 0;
    }
    bool IsNull() const override { return false; }

private:
    std::atomic<int>* reads_;
};

class WaveInCaptureTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::SetWaveInFactoryForTest(nullptr);
        plat::ForceNullAudioDevices(false);
    }
};

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

TEST_F(WaveInCaptureTest, RingRestartsWhenAPieceWouldOverflowIt) {
    CWaveInCapture capture;  // never opened: only the ring is used
    ASSERT_EQ(capture.Capacity(), 1048580u);
    const auto piece = Pattern(CWaveInCapture::kCaptureBufferBytes, 1);
    // 31 pieces of 32,772 bytes = 1,015,932; the 32nd ends exactly at 1,048,704 > capacity.
    for (int i = 0; i < 31; ++i) capture.OnWaveData(piece.data(), piece.size());
    EXPECT_EQ(capture.WritePosition(), 31u * 32772u);
    const auto tail = Pattern(1048580 - 31 * 32772, 9);  // fills the ring exactly
    capture.OnWaveData(tail.data(), tail.size());
    EXPECT_EQ(capture.WritePosition(), 1048580u);
    const auto next = Pattern(100, 3);
    capture.OnWaveData(next.data(), next.size());  // would not fit: starts over
    EXPECT_EQ(capture.WritePosition(), 100u);
    capture.TakeAndReset([&](const uint8_t* data, size_t bytes) {
        ASSERT_EQ(bytes, 100u);
        EXPECT_EQ(std::vector<uint8_t>(data, data + bytes), next);
    });
    EXPECT_EQ(capture.WritePosition(), 0u);
    capture.TakeAndReset([](const uint8_t*, size_t bytes) { EXPECT_EQ(bytes, 0u); });
}

TEST_F(WaveInCaptureTest, OpensOnceAndRecordsIntoTheRing) {
    std::atomic<long> produced{0};
    plat::SetWaveInFactoryForTest([&](int, const plat::WaveFormat&) -> std::unique_ptr<plat::WaveIn> {
        return std::make_unique<CountingWaveIn>(&produced);
    });
    CWaveInCapture capture;
    ASSERT_EQ(capture.Open(0, plat::PcmFormat(8000, 1, 16)), 1);
    EXPECT_EQ(capture.Open(0, plat::PcmFormat(8000, 1, 16)), 0);  // one session per object
    while (capture.WritePosition() == 0) std::this_thread::yield();
    capture.TakeAndReset([](const uint8_t*, size_t bytes) {
        EXPECT_GT(bytes, 0u);
        EXPECT_EQ(bytes % CWaveInCapture::kCaptureBufferBytes, 0u);  // whole pieces
    });
}

TEST_F(WaveInCaptureTest, RefusesWhatNoDeviceCanRecord) {
    plat::ForceNullAudioDevices(true);
    CWaveInCapture capture;
    plat::WaveFormat gsm;
    gsm.formatTag = 0x31;
    EXPECT_EQ(capture.Open(0, gsm), 0);
    plat::WaveFormat odd = plat::PcmFormat(8000, 1, 16);
    odd.blockAlign = 3;
    EXPECT_EQ(capture.Open(0, odd), 0);
}

TEST_F(WaveInCaptureTest, NullDeviceRecordsSilence) {
    plat::ForceNullAudioDevices(true);
    auto in = plat::OpenWaveIn(0, plat::PcmFormat(8000, 1, 16));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->IsNull());
    plat::Event stop;
    std::vector<uint8_t> buffer(1601, 0xCC);  // 1/10 s and one odd byte
    EXPECT_EQ(in->Read(buffer.data(), buffer.size(), stop), 1600u);  // whole samples only
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1599], 0);
    EXPECT_EQ(buffer[1600], 0xCC);
    stop.Set();
    EXPECT_EQ(in->Read(buffer.data(), 16000, stop), 0u);  // stopped: returns at once, nothing read
}

TEST_F(WaveInCaptureTest, DestructionEndsAWaitingThread) {
    plat::SetWaveInFactoryForTest([](int, const plat::WaveFormat&) -> std::unique_ptr<plat::WaveIn> {
        return std::make_unique<IdleWaveIn>();
    });
    {
        CWaveInCapture never;  // never opened: the thread just ends
    }
    CWaveInCapture capture;
    ASSERT_EQ(capture.Open(0, plat::PcmFormat(8000, 1, 16)), 1);
    // Leaving the scope joins the thread blocked in Read, then frees the ring.
}

TEST_F(WaveInCaptureTest, AFailedDeviceIsRetriedSlowlyWithOneLogLine) {
    std::atomic<int> reads{0}, opens{0};
    plat::SetWaveInFactoryForTest([&](int, const plat::WaveFormat&) -> std::unique_ptr<plat::WaveIn> {
        ++opens;
        return std::make_unique<UnpluggedWaveIn>(&reads);
    });
    const std::string log = plat::JoinPath(plat::DataFolder(), "Control.log");
    std::remove(log.c_str());
    {
        CWaveInCapture capture;
        ASSERT_EQ(capture.Open(0, plat::PcmFormat(8000, 1, 16)), 1);
        while (reads.load() == 0) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A spinning thread reads millions of times here; a paused one once or twice.
        EXPECT_LT(reads.load(), 20);
        // Leaving the scope ends the thread in its pause.
    }
    EXPECT_LE(opens.load(), 2);
    const std::string text = kova_test::ReadWholeFile(log);
    EXPECT_NE(text.find("Sound input failed"), std::string::npos);
    EXPECT_EQ(text.find("Sound input failed"), text.rfind("Sound input failed")) << "one line only";
}

// The owner takes and empties the ring while the capture thread writes as fast as it can:
// every take must be one unbroken run of samples.
TEST(WaveInCaptureConcurrency, TakeAndResetNeverSeesAHalfWrittenRing) {
    std::atomic<long> produced{0};
    plat::SetWaveInFactoryForTest([&](int, const plat::WaveFormat&) -> std::unique_ptr<plat::WaveIn> {
        return std::make_unique<CountingWaveIn>(&produced);
    });
    long taken = 0;
    {
        CWaveInCapture capture;
        ASSERT_EQ(capture.Open(0, plat::PcmFormat(8000, 1, 16)), 1);
        // At least 300 takes, and on until several pieces have been taken whole.
        for (int round = 0; round < 300 || taken < 10 * static_cast<long>(CWaveInCapture::kCaptureBufferBytes);
             ++round) {
            capture.TakeAndReset([&](const uint8_t* data, size_t bytes) {
                ASSERT_EQ(bytes % 2, 0u);
                for (size_t i = 2; i < bytes; i += 2) {
                    uint16_t a, b;
                    std::memcpy(&a, data + i - 2, 2);
                    std::memcpy(&b, data + i, 2);
                    ASSERT_EQ(static_cast<uint16_t>(a + 1), b) << "at byte " << i;
                }
                taken += static_cast<long>(bytes);
            });
            std::this_thread::yield();
        }
    }
    plat::SetWaveInFactoryForTest(nullptr);
    EXPECT_GT(taken, 0);
    EXPECT_LE(taken, produced.load());
}

}  // namespace
