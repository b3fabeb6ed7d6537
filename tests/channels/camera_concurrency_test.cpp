// Cameras evaluating frames on their alarm threads while another thread loads and saves
// their settings and a third reads their frames, as capture, setup and display do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "camera_fixture.h"
#include "temp_dir.h"

namespace {

using camera_test::SaveBlob;

class CameraConcurrencyTest : public camera_test::CameraTestBase {
protected:
    kova_test::TempDir dir_;
};

TEST_F(CameraConcurrencyTest, FramesSettingsAndReadersOfSeveralCameras) {
    constexpr int kCameras = 3;
    constexpr int kFrames = 150;

    // Two settings a camera alternates between: different recorders, names and intervals;
    // every job on with no one to call, the alarm detector watching the whole picture.
    std::vector<uint8_t> blobs[2];
    for (int i = 0; i < 2; ++i) {
        CCamera model(0);
        camera_test::ArmAllJobs(model);
        RecorderSettings s;
        s.enabled = 1;
        s.continuous = i;
        s.frameRate = 8;
        s.reserveMb = 0;
        s.folders = {dir_.path()};
        ASSERT_TRUE(model.GetRecorder().SetSettings(s));
        camera_test::WatchWholePicture(model.GetRecordMotion());
        ASSERT_TRUE(model.SetName(i == 0 ? "Front" : "Back"));
        ASSERT_TRUE(model.SetAlarmInterval(1 + i));
        blobs[i] = SaveBlob(model);
    }

    CAlertJobQueue queue;
    ASSERT_EQ(queue.Start(), 1);
    std::vector<std::unique_ptr<CCamera>> cams;
    for (int c = 0; c < kCameras; ++c) {
        cams.push_back(std::make_unique<CCamera>(c));
        ASSERT_EQ(cams.back()->Load(blobs[0].data(), blobs[0].size()), static_cast<int>(blobs[0].size()));
        cams.back()->SetJobQueue(&queue);
        ASSERT_EQ(cams.back()->Start(), 1);
    }

    std::atomic<bool> done{false};
    std::thread capture([&] {
        const std::vector<uint8_t> motion = camera_test::MotionFrame();
        const std::vector<uint8_t> still(CCamera::kFrameBytes, 90);
        for (int f = 0; f < kFrames; ++f) {
            camera_test::TestClock::tick += 300;
            for (auto& cam : cams) {
                cam->StoreFrame(f % 2 ? motion.data() : still.data());
                cam->Process(1000);
            }
            std::this_thread::yield();
        }
        done = true;
    });
    std::thread display([&] {
        std::vector<uint8_t> copy(CCamera::kFrameBytes);
        unsigned sum = 0;
        while (!done) {
            for (auto& cam : cams) {
                cam->CopyFrame(copy.data());
                sum += cam->GetFrame().data()[1000];
                const int now = static_cast<int>(plat::TickCount());
                sum += cam->IsAlarmActive(now) + cam->IsRecordingActive(now) + cam->GetColor();
                sum += static_cast<unsigned>(cam->GetName().size());
            }
        }
        // Kept, so the reads above are done; what they add up to means nothing.
        static std::atomic<unsigned> kept;
        kept.store(sum, std::memory_order_relaxed);
    });

    // Settings commits against running alarm threads: every Save sees one whole blob.
    int loads = 0;
    while (!done) {
        for (auto& cam : cams) {
            const std::vector<uint8_t>& blob = blobs[loads % 2];
            ASSERT_EQ(cam->Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
            const std::vector<uint8_t> saved = SaveBlob(*cam);
            EXPECT_TRUE(saved == blobs[0] || saved == blobs[1]);
            std::lock_guard<std::recursive_mutex> hold(cam->SettingsLock());
            cam->GetAlarmSchedule().SetHour(0, 0, 1);
            ASSERT_TRUE(cam->SetAlarmInterval(1 + loads % 2));
        }
        ++loads;
    }
    capture.join();
    display.join();
    for (auto& cam : cams) EXPECT_EQ(cam->Stop(), 1);
    queue.Stop();
    EXPECT_GT(loads, 0);
}

TEST_F(CameraConcurrencyTest, StartAndStopWhileFramesArrive) {
    CAlertJobQueue queue;
    CCamera cam(0);
    camera_test::ArmAllJobs(cam);
    cam.GetMailJob().SetEnabled(false);
    cam.SetJobQueue(&queue);  // never started: posted jobs wait and are freed with it
    const std::vector<uint8_t> blob = SaveBlob(cam);
    const std::vector<uint8_t> motion = camera_test::MotionFrame();

    std::atomic<bool> done{false};
    std::thread capture([&] {
        while (!done) {
            camera_test::TestClock::tick += 700;
            cam.StoreFrame(motion.data());
            cam.Process(1000);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(cam.Start(), 1);
        ASSERT_EQ(cam.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
        EXPECT_EQ(cam.Stop(), 1);
    }
    done = true;
    capture.join();
}

TEST_F(CameraConcurrencyTest, SharedFramesNeverChangeWhileHeldAndCarryTheirNumber) {
    CCamera cam(0);
    std::atomic<bool> done{false};
    // Frame n is every byte n % 251: a held frame that changed, or two frames' halves, shows.
    std::thread capture([&] {
        std::vector<uint8_t> frame(CCamera::kFrameBytes);
        for (uint64_t n = 1; !done; ++n) {
            std::fill(frame.begin(), frame.end(), static_cast<uint8_t>(n % 251));
            cam.StoreFrame(frame.data());
        }
    });
    const auto whole = [](const CCamera::SharedFrame& f, uint8_t value) {
        for (int i = 0; i < CCamera::kFrameBytes; i += 997)
            if (f.get()[i] != value) return false;
        return f.get()[CCamera::kFrameBytes - 1] == value;
    };
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            std::vector<std::pair<CCamera::SharedFrame, uint8_t>> held;
            // Until thirty frames of capture have gone by while this reader read and held.
            uint64_t first = 0, number = 0;
            while (first == 0 || number < first + 30) {
                CCamera::SharedFrame f = cam.ShareFrame(&number);
                // The first picture is the camera's grey; every later one is frame `number`.
                if (number == 0) continue;
                if (first == 0) first = number;
                const uint8_t value = static_cast<uint8_t>(number % 251);
                if (!whole(f, value)) ++bad;
                // Some are kept while capture goes on; they must stay as they were.
                held.emplace_back(std::move(f), value);
                if (held.size() > 4) held.erase(held.begin());
                for (const auto& h : held)
                    if (!whole(h.first, h.second)) ++bad;
            }
        });
    for (std::thread& t : readers) t.join();
    done = true;
    capture.join();
    EXPECT_EQ(bad.load(), 0);
}

// A writer whose frames build on the one before changes the buffer itself while nobody holds
// it, and a buffer that was shared out is never changed: the change goes to a copy.
TEST_F(CameraConcurrencyTest, ChangedFramesAreWrittenInPlaceOnlyWhileNobodySharesThem) {
    CCamera cam(0);
    std::vector<uint8_t> first(CCamera::kFrameBytes, 7);
    cam.StoreFrame(first.data());
    const uint8_t* before = cam.GetFrame().data();
    EXPECT_EQ(cam.ChangeFrame([](uint8_t* frame) { frame[0] = 1; }), 2u);
    EXPECT_EQ(cam.GetFrame().data(), before);  // no new buffer, no copy of the picture
    EXPECT_EQ(cam.FrameNumber(), 2u);

    uint64_t number = 0;
    const CCamera::SharedFrame held = cam.ShareFrame(&number);
    EXPECT_EQ(cam.ChangeFrame([](uint8_t* frame) { frame[1] = 2; }), 3u);
    EXPECT_EQ(held.get()[1], 7);  // what the reader holds stays as it was
    {
        const CCamera::FrameView now = cam.GetFrame();
        EXPECT_NE(now.data(), held.get());
        EXPECT_EQ(now.data()[0], 1);  // the copy carries the frame it changed
        EXPECT_EQ(now.data()[1], 2);
        EXPECT_EQ(now.data()[CCamera::kFrameBytes - 1], 7);
    }
    // The copy was never shared: the next change goes in place again.
    const uint8_t* copy = cam.GetFrame().data();
    cam.ChangeFrame([](uint8_t* frame) { frame[2] = 3; });
    EXPECT_EQ(cam.GetFrame().data(), copy);
}

TEST_F(CameraConcurrencyTest, FramesChangedInPlaceAreSeenWholeByEveryReader) {
    CCamera cam(0);
    std::atomic<bool> done{false};
    // Frame n is every byte n % 251, made from the frame before by changing it all.
    std::thread writer([&] {
        for (uint64_t n = 1; !done; ++n)
            cam.ChangeFrame([n](uint8_t* frame) { std::memset(frame, static_cast<int>(n % 251), CCamera::kFrameBytes); });
    });
    const auto whole = [](const uint8_t* f) {
        for (int i = 0; i < CCamera::kFrameBytes; i += 997)
            if (f[i] != f[0]) return false;
        return f[CCamera::kFrameBytes - 1] == f[0];
    };
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            std::vector<std::pair<CCamera::SharedFrame, uint8_t>> held;
            for (int i = 0; i < 200; ++i) {
                if (r == 0) {
                    if (!whole(cam.GetFrame().data())) ++bad;
                    continue;
                }
                uint64_t number = 0;
                CCamera::SharedFrame f = cam.ShareFrame(&number);
                if (!whole(f.get())) ++bad;
                const uint8_t value = f.get()[0];
                held.emplace_back(std::move(f), value);
                if (held.size() > 4) held.erase(held.begin());
                for (const auto& h : held)
                    if (h.first.get()[CCamera::kFrameBytes / 2] != h.second) ++bad;
            }
        });
    for (std::thread& t : readers) t.join();
    done = true;
    writer.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
