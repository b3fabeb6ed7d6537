// The camera's settings blob: exact bytes, a full round trip, and damaged blobs that must
// leave the camera as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blob_bytes.h"
#include "camera_fixture.h"
#include "server/channels/camera_settings_blob.h"
#include "temp_dir.h"

namespace {

using camera_test::SaveBlob;
using camera_test::SetEverything;
using kova_test::BlobBytes;

class CameraBlobTest : public camera_test::CameraTestBase {
protected:
    kova_test::TempDir dir_;
};

TEST_F(CameraBlobTest, NewCamerasAreNamedByIndexAndSaveFourBytesWhileDisabled) {
    const struct {
        int index;
        const char* name;
        uint8_t grey;
    } cases[] = {{0, "CH1", 32}, {13, "CH14", 240}, {14, "CH15", 0}, {15, "CH16", 16}, {16, "LOGO", 32}, {17, "PLAYBACK", 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera cam(c.index);
        EXPECT_EQ(cam.GetName(), c.name);
        EXPECT_EQ(cam.GetFrame().data()[CCamera::kFrameBytes - 1], c.grey);
        // A new camera is disabled and saves only four zero bytes: its enabled flag.
        EXPECT_EQ(SaveBlob(cam), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
}

TEST_F(CameraBlobTest, AFullySetCameraSurvivesARoundTrip) {
    CCamera a(0);
    SetEverything(a, dir_.path());
    const std::vector<uint8_t> blob = SaveBlob(a);

    // A camera with another index takes on every setting, including the name Gate and the
    // recorder's folders.
    CCamera b(5);
    ASSERT_EQ(b.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveBlob(b), blob);
    // Loading again replaces the lists rather than adding to them.
    ASSERT_EQ(b.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveBlob(b), blob);

    EXPECT_EQ(b.GetName(), "Gate");
    EXPECT_EQ(b.IsEnabled(), 1);
    EXPECT_EQ(b.IsShown(), 1);
    EXPECT_EQ(b.GetAlarmBorder(), 0);
    EXPECT_EQ(b.GetAlarmInterval(), 7);
    EXPECT_EQ(b.GetColor(), 0x123456u);
    EXPECT_EQ(b.GetAlarmSound(), 1);
    EXPECT_EQ(b.GetSoundFile(), "/sounds/bell.wav");
    EXPECT_EQ(b.GetRecorder().GetSettings().folders.size(), 2u);
    EXPECT_EQ(b.GetRecorder().GetSettings().frameRate, 3);
    EXPECT_EQ(b.GetPagerJob().GetSettings().entries.size(), 2u);
    EXPECT_EQ(b.GetVoiceCallJob().GetSettings().entries[0].clipPath, "/clips/alarm.wav");
    EXPECT_EQ(b.GetAlarmNotifyJob().GetSettings().hosts.size(), 2u);
    EXPECT_EQ(b.GetMailJob().GetSettings().recipients.size(), 2u);
    EXPECT_TRUE(b.GetMailJob().IsEnabled());
    EXPECT_EQ(b.GetAlarmSchedule().GetHour(0, 3), 0);
    EXPECT_EQ(b.GetAlarmSchedule().Entries().size(), 1u);
    EXPECT_EQ(b.GetRecordSchedule().GetHour(2, 12), 0);
    EXPECT_EQ(b.GetAlarmMotion().Rules().size(), 1u);
    EXPECT_EQ(b.GetRecordMotion().Regions().size(), 1u);
}

TEST_F(CameraBlobTest, SoundFileIsStoredOnlyWithTheSoundFlag) {
    CCamera a(0);
    SetEverything(a, dir_.path());
    a.SetAlarmSound(0);
    const std::vector<uint8_t> blob = SaveBlob(a);
    CCamera b(1);
    ASSERT_TRUE(b.SetSoundFile("/old.wav"));
    ASSERT_EQ(b.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    // Loading a blob without the sound flag clears any sound file the camera already had.
    EXPECT_EQ(b.GetSoundFile(), "");
    a.SetAlarmSound(1);
    // With the flag set, the blob grows by a 4-byte length plus the 16 bytes of
    // "/sounds/bell.wav".
    EXPECT_EQ(SaveBlob(a).size(), blob.size() + 4 + std::string("/sounds/bell.wav").size());
}

TEST_F(CameraBlobTest, ADisabledBlobChangesOnlyTheEnabledFlag) {
    CCamera cam(0);
    SetEverything(cam, dir_.path());
    const std::vector<uint8_t> before = SaveBlob(cam);
    const std::vector<uint8_t> disabled{0, 0, 0, 0};
    // A 4-byte disabled blob clears the enabled flag and leaves every other setting alone, so
    // re-enabling gives back the same blob.
    EXPECT_EQ(cam.Load(disabled.data(), disabled.size()), 4);
    EXPECT_EQ(cam.IsEnabled(), 0);
    EXPECT_EQ(SaveBlob(cam), disabled);
    cam.SetEnabled(1);
    EXPECT_EQ(SaveBlob(cam), before);
}

// Blob of an enabled camera: the blobs of default members, then the camera's own fields.
struct PartsBlob {
    // One default blob per member, in the order of InBlobOrder. Tests replace a single member or
    // the tail to build an edge-case or damaged blob.
    std::vector<std::vector<uint8_t>> members;
    BlobBytes tail;

    PartsBlob() {
        CameraMembers fresh;
        for (CPersistent* m : fresh.InBlobOrder()) {
            // Each member gets 4096 bytes to save into, and the buffer is then cut to the size
            // Save returns.
            std::vector<uint8_t> b(4096);
            b.resize(static_cast<size_t>(m->Save(b.data(), b.size())));
            members.push_back(b);
        }
        // The cases below use the tail this way: the second int is the alarm interval, then come
        // the name and the colour, and the fifth field is the sound flag, followed by a sound path
        // when the flag is 1.
        tail.Int(1).Int(1).Str("CH1").Int(0x33FF99).Int(0).Int(0);
    }
    std::vector<uint8_t> Bytes() const {
        // The leading Int(1) is the enabled flag. Without it the camera would read only a disabled
        // blob.
        std::vector<uint8_t> out = BlobBytes().Int(1);
        for (const auto& m : members) out.insert(out.end(), m.begin(), m.end());
        out.insert(out.end(), tail.bytes().begin(), tail.bytes().end());
        return out;
    }
};

// Indexes into PartsBlob::members, so the order must follow CameraMembers::InBlobOrder.
enum Member { kRecorder, kPager, kVoice, kNotice, kAlarmSchedule, kAlarmMotion, kRecordSchedule, kRecordMotion, kMail };

std::vector<uint8_t> WithMember(Member m, const BlobBytes& bytes) {
    PartsBlob p;
    p.members[m] = bytes;
    return p.Bytes();
}

std::vector<uint8_t> WithTail(const BlobBytes& tail) {
    PartsBlob p;
    p.tail = tail;
    return p.Bytes();
}

// 255 bytes is the longest name or sound path that loads. The same text one byte longer is refused
// in the next test.
TEST_F(CameraBlobTest, HandBuiltBlobsWithinTheBoundsLoad) {
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"defaults", PartsBlob().Bytes()},
        {"interval 60", WithTail(BlobBytes().Int(1).Int(60).Str("CH1").Int(0).Int(0).Int(0))},
        {"name of 255 bytes", WithTail(BlobBytes().Int(1).Int(1).Str(std::string(255, 'n')).Int(0).Int(0).Int(0))},
        {"sound file of 255 bytes",
         WithTail(BlobBytes().Int(1).Int(1).Str("CH1").Int(0).Int(1).Str(std::string(255, 's')).Int(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCamera cam(0);
        EXPECT_EQ(cam.Load(c.blob.data(), c.blob.size()), static_cast<int>(c.blob.size()));
        EXPECT_EQ(SaveBlob(cam), c.blob);
    }
}

TEST_F(CameraBlobTest, DamagedBlobsAreRefusedAndChangeNothing) {
    CCamera donor(0);
    SetEverything(donor, dir_.path());
    const std::vector<uint8_t> full = SaveBlob(donor);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // Every shorter prefix of a full blob, from 0 bytes up to one byte short, must be refused.
    for (size_t n = 0; n < full.size(); ++n)
        cases.emplace_back("first " + std::to_string(n) + " bytes", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)));
    // Counts and lengths far beyond the bytes that actually follow them.
    const uint32_t huge = 0x7FFFFFFF;
    cases.emplace_back("recorder folder count", WithMember(kRecorder, BlobBytes().Int(1).Int(0).Int(0).Int(2).Int(10).Int(3).Int(huge)));
    cases.emplace_back("pager entry count", WithMember(kPager, BlobBytes().Int(1).Str("m").Int(huge)));
    cases.emplace_back("voice entry count", WithMember(kVoice, BlobBytes().Int(1).Str("m").Int(0xFFFFFFFF)));
    cases.emplace_back("notice host count", WithMember(kNotice, BlobBytes().Int(1).Int(huge)));
    cases.emplace_back("mail recipient count", WithMember(kMail, BlobBytes().Int(1).Str("s").Str("f").Int(huge)));
    cases.emplace_back("mail server length", WithMember(kMail, BlobBytes().Int(1).StrLen(0xFFFFFFFF, "")));
    cases.emplace_back("motion region count", WithMember(kAlarmMotion, BlobBytes().Int(huge)));
    cases.emplace_back("motion cell count", WithMember(kRecordMotion, BlobBytes().Int(1).Int(0).Int(0).Int(20).Int(huge)));
    {
        BlobBytes schedule;
        for (int h = 0; h < CScheduleTable::kHours; ++h) schedule.Int(1);
        schedule.Int(huge);
        cases.emplace_back("schedule entry count", WithMember(kAlarmSchedule, schedule));
    }
    cases.emplace_back("name length", WithTail(BlobBytes().Int(1).Int(1).StrLen(0xFFFFFFFF, "CH1").Int(0).Int(0).Int(0)));
    cases.emplace_back("name of 256 bytes", WithTail(BlobBytes().Int(1).Int(1).Str(std::string(256, 'n')).Int(0).Int(0).Int(0)));
    cases.emplace_back("sound file of 256 bytes",
                       WithTail(BlobBytes().Int(1).Int(1).Str("CH1").Int(0).Int(1).Str(std::string(256, 's')).Int(0)));
    // The sound flag is set, but the blob ends with no path after it.
    cases.emplace_back("sound file missing", WithTail(BlobBytes().Int(1).Int(1).Str("CH1").Int(0).Int(1)));

    CCamera cam(1);
    // The target camera holds settings different from the donor's, so a load that took effect even
    // in part would change its saved blob.
    SetEverything(cam, dir_.path() + "/other");
    ASSERT_TRUE(cam.SetName("Yard"));
    const std::vector<uint8_t> before = SaveBlob(cam);
    for (const auto& [what, blob] : cases) {
        SCOPED_TRACE(what);
        // Load returns 0 to refuse, and the camera's saved blob must match the one from before
        // byte for byte.
        EXPECT_EQ(cam.Load(blob.data(), blob.size()), 0);
        EXPECT_EQ(SaveBlob(cam), before);
    }
}

// A value no setup page makes is brought into its range; the rest of the blob is kept.
TEST_F(CameraBlobTest, ValuesOutsideTheSetupRangesAreClamped) {
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
        int interval, frameRate;
    } cases[] = {
        {"interval 0", WithTail(BlobBytes().Int(1).Int(0).Str("Gate").Int(0).Int(0).Int(0)), 1, -1},
        {"interval 120", WithTail(BlobBytes().Int(1).Int(120).Str("Gate").Int(0).Int(0).Int(0)), 60, -1},
        {"interval negative", WithTail(BlobBytes().Int(1).Int(0xFFFFFFFF).Str("Gate").Int(0).Int(0).Int(0)), 1, -1},
        {"recorder frame rate 0", WithMember(kRecorder, BlobBytes().Int(1).Int(0).Int(0).Int(0).Int(10).Int(3).Int(0)), -1,
         RecorderSettings::kMinFrameRate},
        {"recorder frame rate 99", WithMember(kRecorder, BlobBytes().Int(1).Int(0).Int(0).Int(99).Int(10).Int(3).Int(0)),
         -1, RecorderSettings::kMaxFrameRate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCamera cam(0);
        ASSERT_EQ(cam.Load(c.blob.data(), c.blob.size()), static_cast<int>(c.blob.size()));
        if (c.interval >= 0) {
            EXPECT_EQ(cam.GetAlarmInterval(), c.interval);
            EXPECT_EQ(cam.GetName(), "Gate");
        }
        if (c.frameRate >= 0) {
            EXPECT_EQ(cam.GetRecorder().GetSettings().frameRate, c.frameRate);
        }
    }
}

TEST_F(CameraBlobTest, SaveFailsWhenTheBlobDoesNotFit) {
    CCamera cam(0);
    SetEverything(cam, dir_.path());
    const std::vector<uint8_t> blob = SaveBlob(cam);
    std::vector<uint8_t> out(blob.size());
    for (size_t cap : {size_t{0}, size_t{3}, size_t{40}, blob.size() - 1})
        EXPECT_EQ(cam.Save(out.data(), cap), 0) << cap;
    EXPECT_EQ(cam.Save(out.data(), out.size()), static_cast<int>(blob.size()));
}

TEST_F(CameraBlobTest, SettersKeepTheBlobReadable) {
    CCamera cam(0);
    // Setters refuse what a blob could not load back: names and sound paths over 255 bytes, and
    // intervals outside 1 to 60. The current value is kept.
    EXPECT_FALSE(cam.SetName(std::string(256, 'x')));
    EXPECT_FALSE(cam.SetSoundFile(std::string(256, 'x')));
    EXPECT_FALSE(cam.SetAlarmInterval(0));
    EXPECT_FALSE(cam.SetAlarmInterval(61));
    EXPECT_EQ(cam.GetName(), "CH1");
    EXPECT_EQ(cam.GetAlarmInterval(), 1);
    // SetEnabled and SetShown return the value they replace, so the first call gives 0 and a
    // repeat gives 1.
    EXPECT_EQ(cam.SetEnabled(1), 0);
    EXPECT_EQ(cam.SetEnabled(1), 1);
    EXPECT_EQ(cam.SetShown(1), 0);
}

}  // namespace
