// The blobs of the four alert jobs: layouts, round trips, clones and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/alerts/alarm_notify_job.h"
#include "lib/alerts/mail_alert_job.h"
#include "lib/alerts/pager_alert_job.h"
#include "lib/alerts/voice_dial_alarm.h"
#include "tests/support/blob_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::BlobBytes;
using kova_test::SaveAll;

// Loads from a buffer of exactly the given length, so reading past it is a sanitizer report.
int LoadExact(CAlertJob& job, const Bytes& blob, size_t length) {
    // The copy's end is the end of the bytes Load may read, so a read past the given length leaves
    // the buffer rather than landing in the rest of the blob.
    const Bytes exact = kova_test::Prefix(blob, length);
    return job.Load(exact.data(), exact.size());
}

// True when the job saves exactly `expected` (a buffer one byte larger shows a longer blob).
bool SavesAs(CAlertJob& job, const Bytes& expected) {
    Bytes out(expected.size() + 1);
    // The extra byte lets a blob longer than `expected` be written in full; its count then
    // differs, where a buffer of the exact size would only get a refusal.
    const int n = job.Save(out.data(), out.size());
    // Save's count and the bytes must both match; a refused save returns 0 and fails here unless
    // `expected` is empty.
    return n == static_cast<int>(expected.size()) && std::equal(expected.begin(), expected.end(), out.begin());
}

std::string Text(char c, size_t n) { return std::string(n, c); }

// Entries of a fully set job: one short of a full list, so that one more still loads.
constexpr size_t kFullEntries = CAlertJob::kMaxEntries - 1;

// How to make, fill and clone one kind of job. `full` sets every stored field, with texts
// of the longest length; variants give different contents.
struct JobKind {
    // Used as the test name and in traces.
    const char* name;
    std::function<std::unique_ptr<CAlertJob>()> make;
    std::function<void(CAlertJob&)> small;  // the case whose bytes are spelled out
    Bytes smallBytes;
    // `variant` changes the contents only, so two full jobs of one kind give blobs of the same
    // layout but different bytes.
    std::function<void(CAlertJob&, int variant)> full;
    // Takes the base type and casts it to the kind's own class, so it must only get a job made by
    // the same kind's `make`.
    std::function<std::unique_ptr<CAlertJob>(const CAlertJob&)> clone;
};

// The cast is unchecked: the job must really be a `Job`, as each kind's lambdas ensure by calling
// it only on what their own `make` built.
template <class Job>
Job& As(CAlertJob& job) {
    return static_cast<Job&>(job);
}

// Built once on first use; the order here (notice, mail, pager, voice) is the index used by the
// suite's `Range(0, 4)` and by the enum in `DamagedBlobs`.
const std::vector<JobKind>& Kinds() {
    static const std::vector<JobKind> kinds = {
        {"Notice",
         [] { return std::make_unique<CAlarmNotifyJob>(); },
         [](CAlertJob& j) {
             // One host "ab" with 3 tries; saved as the enabled flag 1, host count 1, the string
             // "ab", then 3.
             As<CAlarmNotifyJob>(j).SetSettings({{{"ab", 3}}});
             j.SetEnabled(true);
         },
         BlobBytes().Int(1).Int(1).Str("ab").Int(3),
         [](CAlertJob& j, int v) {
             AlarmNotifySettings s;
             // Host 0 gets 255 letters plus "0", 256 bytes, which the resize below cuts to 255,
             // the longest a host may be; tries are (i + v) % 7, so every value from 0 to 6
             // occurs.
             for (uint32_t i = 0; i < kFullEntries; ++i)
                 s.hosts.push_back({Text(static_cast<char>('a' + v), i == 0 ? 255 : i) + std::to_string(i),
                                    (i + v) % 7});
             s.hosts[0].host.resize(255);
             ASSERT_TRUE(As<CAlarmNotifyJob>(j).SetSettings(s));
             j.SetEnabled(true);
         },
         [](const CAlertJob& j) -> std::unique_ptr<CAlertJob> {
             return static_cast<const CAlarmNotifyJob&>(j).Clone();
         }},
        {"Mail",
         [] { return std::make_unique<CMailAlertJob>(); },
         [](CAlertJob& j) {
             // Server, sender and one recipient are saved in that order, followed by the alarm
             // time; 0x01020304 has a different value in each byte, so the expected bytes fix
             // their order.
             As<CMailAlertJob>(j).SetSettings({"s", "f", {"r"}});
             As<CMailAlertJob>(j).SetAlarm(0x01020304, "", "");
             j.SetEnabled(true);
         },
         BlobBytes().Int(1).Str("s").Str("f").Int(1).Str("r").Int(0x01020304),
         [](CAlertJob& j, int v) {
             // The server is 255 bytes, the longest accepted; recipient i has i * 7 filler
             // letters, and the last one is replaced by 255 bytes of text.
             MailAlertSettings s{Text('m', 255), "alarm" + std::to_string(v) + "@site.example", {}};
             for (size_t i = 0; i < kFullEntries; ++i)
                 s.recipients.push_back(std::to_string(i + v) + "@" + Text('x', i * 7));
             s.recipients.back() = Text('r', 255);
             ASSERT_TRUE(As<CMailAlertJob>(j).SetSettings(s));
             // The time differs per variant, so the two full jobs' blobs differ here as well.
             As<CMailAlertJob>(j).SetAlarm(1078646703 + v, "/tmp/alarm.jpg", "CH3");
             j.SetEnabled(true);
         },
         [](const CAlertJob& j) -> std::unique_ptr<CAlertJob> {
             return static_cast<const CMailAlertJob&>(j).Clone();
         }},
        {"Pager",
         [] { return std::make_unique<CPagerAlertJob>(); },
         [](CAlertJob& j) {
             // The entry is given as {"12", "7", "9"} but saved as "9", "12", "7": its third field
             // leads in the blob.
             As<CPagerAlertJob>(j).SetSettings({"m", {{"12", "7", "9"}}});
             j.SetEnabled(true);
         },
         BlobBytes().Int(1).Str("m").Int(1).Str("9").Str("12").Str("7"),
         [](CAlertJob& j, int v) {
             // "Modem " plus 240 letters plus one digit is 247 bytes, under the 255 limit.
             PagerAlertSettings s{"Modem " + Text('M', 240) + std::to_string(v), {}};
             for (size_t i = 0; i < kFullEntries; ++i)
                 s.entries.push_back({std::to_string(1000 + i + v), std::to_string(i), Text('9', i % 4)});
             // Entry 0 takes every field to 255 bytes.
             s.entries[0] = {Text('1', 255), Text('2', 255), Text('3', 255)};
             ASSERT_TRUE(As<CPagerAlertJob>(j).SetSettings(s));
             j.SetEnabled(true);
         },
         [](const CAlertJob& j) -> std::unique_ptr<CAlertJob> {
             return static_cast<const CPagerAlertJob&>(j).Clone();
         }},
        {"Voice",
         [] { return std::make_unique<CVoiceDialAlarm>(); },
         [](CAlertJob& j) {
             // The blob holds the clip before the number, the reverse of the order given here.
             As<CVoiceDialAlarm>(j).SetSettings({"m", {{"5", "c.wav"}}});
             j.SetEnabled(true);
         },
         BlobBytes().Int(1).Str("m").Int(1).Str("c.wav").Str("5"),
         [](CAlertJob& j, int v) {
             VoiceDialSettings s{"Voice modem " + std::to_string(v), {}};
             for (size_t i = 0; i < kFullEntries; ++i)
                 s.entries.push_back({std::to_string(5550000 + i + v), "/clips/" + std::to_string(i) + ".wav"});
             // Entry 1, not entry 0, carries the longest texts.
             s.entries[1] = {Text('5', 255), Text('c', 255)};
             ASSERT_TRUE(As<CVoiceDialAlarm>(j).SetSettings(s));
             j.SetEnabled(true);
         },
         [](const CAlertJob& j) -> std::unique_ptr<CAlertJob> {
             return static_cast<const CVoiceDialAlarm&>(j).Clone();
         }},
    };
    return kinds;
}

// The parameter is an index into Kinds().
class AlertJobBlob : public ::testing::TestWithParam<size_t> {
protected:
    const JobKind& kind() const { return Kinds()[GetParam()]; }
    std::unique_ptr<CAlertJob> Full(int variant) const {
        auto job = kind().make();
        kind().full(*job, variant);
        return job;
    }
};

// A disabled job saves only the 4-byte flag, whatever settings it holds.
TEST_P(AlertJobBlob, NewJobIsDisabledAndADisabledJobIsTheSingleIntZero) {
    auto fresh = kind().make();
    EXPECT_FALSE(fresh->IsEnabled());
    EXPECT_EQ(SaveAll(*fresh), Bytes(4, 0));

    auto job = Full(1);
    job->SetEnabled(false);
    EXPECT_EQ(SaveAll(*job), Bytes(4, 0));
    // Loading a disabled blob reads the flag only.
    auto other = Full(2);
    const Bytes before = SaveAll(*other);
    EXPECT_EQ(other->Load(Bytes(4, 0).data(), 4), 4);
    EXPECT_FALSE(other->IsEnabled());
    // Enabling it again must give the earlier blob, which shows the disabled load left the stored
    // settings in place.
    other->SetEnabled(true);
    EXPECT_EQ(SaveAll(*other), before);
}

TEST_P(AlertJobBlob, SmallCaseHasTheDocumentedBytes) {
    auto job = kind().make();
    kind().small(*job);
    // The small setup must save exactly the spelled-out bytes, and loading those bytes must give
    // them back.
    EXPECT_EQ(SaveAll(*job), kind().smallBytes);

    auto loaded = kind().make();
    const Bytes& blob = kind().smallBytes;
    EXPECT_EQ(loaded->Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_TRUE(loaded->IsEnabled());
    EXPECT_EQ(SaveAll(*loaded), blob);
}

TEST_P(AlertJobBlob, FullySetJobRoundTripsAndClonesAlike) {
    auto job = Full(1);
    const Bytes blob = SaveAll(*job);

    auto loaded = kind().make();
    // Load reports how many bytes it took; a whole, exact-sized blob must be taken in full.
    ASSERT_EQ(LoadExact(*loaded, blob, blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveAll(*loaded), blob);

    auto copy = kind().clone(*job);
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_EQ(SaveAll(*copy), blob);
    // The copy is deep: emptying the original leaves it as it was.
    job->Stop();
    EXPECT_EQ(SaveAll(*copy), blob);

    // A clone keeps the disabled flag too.
    job->SetEnabled(false);
    EXPECT_FALSE(kind().clone(*job)->IsEnabled());
}

TEST_P(AlertJobBlob, StopEmptiesWhatLoadAppendsTo) {
    auto job = Full(2);
    const Bytes blob = SaveAll(*Full(1));
    // Stop returns 1, clears the enabled flag and empties the lists, so the load below gives
    // Full(1)'s blob exactly, with nothing left over from Full(2).
    EXPECT_EQ(job->Stop(), 1);
    EXPECT_FALSE(job->IsEnabled());
    ASSERT_EQ(job->Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveAll(*job), blob);
    // Start and Reset both return 1 for every kind.
    EXPECT_EQ(job->Start(), 1);
    EXPECT_EQ(job->Reset(), 1);
}

TEST_P(AlertJobBlob, EveryTruncationIsRefusedAndChangesNothing) {
    const Bytes blob = SaveAll(*Full(1));
    auto job = kind().make();
    kind().small(*job);
    const Bytes before = SaveAll(*job);
    // Every cut from 0 bytes up to one short of the whole must give 0, and SavesAs also catches a
    // job that kept part of the cut blob.
    for (size_t length = 0; length < blob.size(); ++length) {
        ASSERT_EQ(LoadExact(*job, blob, length), 0) << "length " << length;
        ASSERT_TRUE(SavesAs(*job, before)) << "length " << length;
    }
    // The whole blob is taken by the same job: only the cut made the difference.
    EXPECT_EQ(LoadExact(*job, blob, blob.size()), static_cast<int>(blob.size()));
}

TEST_P(AlertJobBlob, SaveRefusesEveryTooSmallBuffer) {
    auto job = Full(1);
    const Bytes blob = SaveAll(*job);
    // Steps of 7 keep the loop short on long blobs; every capacity tried is below the blob's size,
    // and each must give 0.
    for (size_t capacity = 0; capacity < blob.size(); capacity += 7) {
        Bytes out(capacity);
        ASSERT_EQ(job->Save(out.data(), out.size()), 0) << "capacity " << capacity;
    }
}

// The name generator turns indexes 0 to 3 into the kind names, so failures read "Notice", "Mail"
// and so on.
INSTANTIATE_TEST_SUITE_P(Jobs, AlertJobBlob, ::testing::Range<size_t>(0, 4),
                         [](const auto& info) { return std::string(Kinds()[info.param].name); });

// Blobs that must be refused, each with the job that receives them left unchanged.
struct Damaged {
    const char* what;
    size_t kind;  // index into Kinds()
    Bytes blob;
};

// One byte past the 255-byte texts the full jobs use.
std::string Over() { return Text('x', 256); }

std::vector<Damaged> DamagedBlobs() {
    // These values match the order in Kinds().
    enum { notice, mail, pager, voice };
    // Counts cover the largest positive int, all bits set and the top bit alone; several blobs end
    // inside a record, so the length checks must catch the shortfall without reading on.
    return {
        {"notice count huge", notice, BlobBytes().Int(1).Int(0x7FFFFFFF).Str("h").Int(1)},
        {"notice count negative", notice, BlobBytes().Int(1).Int(0xFFFFFFFF).Str("h").Int(1)},
        {"notice count beyond the data", notice, BlobBytes().Int(1).Int(3).Str("h").Int(1).Str("h").Int(1)},
        {"notice host too long", notice, BlobBytes().Int(1).Int(1).Str(Over()).Int(1)},
        {"notice string length huge", notice, BlobBytes().Int(1).Int(1).StrLen(0xFFFFFFF0, "h").Int(1)},
        {"mail server too long", mail, BlobBytes().Int(1).Str(Over()).Str("f").Int(0).Int(0)},
        {"mail sender length huge", mail, BlobBytes().Int(1).Str("s").StrLen(0xFFFFFFFF, "f").Int(0).Int(0)},
        {"mail recipient too long", mail, BlobBytes().Int(1).Str("s").Str("f").Int(1).Str(Over()).Int(0)},
        {"mail count huge", mail, BlobBytes().Int(1).Str("s").Str("f").Int(0x7FFFFFFF).Str("r").Int(0)},
        {"mail time missing", mail, BlobBytes().Int(1).Str("s").Str("f").Int(1).Str("r")},
        {"pager modem too long", pager, BlobBytes().Int(1).Str(Over()).Int(0)},
        {"pager count huge", pager, BlobBytes().Int(1).Str("m").Int(0x40000000).Str("1").Str("2").Str("3")},
        {"pager code too long", pager, BlobBytes().Int(1).Str("m").Int(1).Str(Over()).Str("2").Str("3")},
        {"pager entry cut short", pager, BlobBytes().Int(1).Str("m").Int(1).Str("9").Str("12")},
        {"voice count negative", voice, BlobBytes().Int(1).Str("m").Int(0x80000000).Str("c").Str("5")},
        {"voice clip too long", voice, BlobBytes().Int(1).Str("m").Int(1).Str(Over()).Str("5")},
        {"voice number length beyond the data", voice, BlobBytes().Int(1).Str("m").Int(1).Str("c").StrLen(9, "5")},
    };
}

TEST(AlertJobDamagedBlob, IsRefusedAndTheJobKeepsItsSettings) {
    for (const Damaged& d : DamagedBlobs()) {
        SCOPED_TRACE(d.what);
        // Each blob goes to a fresh job of its own kind, set up with the small case so a partial
        // load would show in the saved bytes.
        auto job = Kinds()[d.kind].make();
        Kinds()[d.kind].small(*job);  // something to lose
        const Bytes before = SaveAll(*job);
        // The exact-length buffer means any read past the blob's end reaches outside it.
        EXPECT_EQ(LoadExact(*job, d.blob, d.blob.size()), 0);
        EXPECT_EQ(SaveAll(*job), before);
    }
}

// Values a setup page would not make are not damage: counts are bounded by the bytes
// present only, attempts are brought into 0-6, and what was loaded is saved back.
TEST(AlertJobBlobOutOfRange, LoadsHeldToTheSetupRanges) {
    BlobBytes manyHosts;  // one entry more than a setup page adds, every entry complete
    // The count claims kMaxEntries + 1 hosts, and the loop below (i from 0 to kMaxEntries
    // inclusive) writes exactly that many, so only the count is out of range.
    manyHosts.Int(1).Int(CAlertJob::kMaxEntries + 1);
    for (size_t i = 0; i <= CAlertJob::kMaxEntries; ++i) manyHosts.Str("h").Int(1);
    const struct {
        const char* what;
        Bytes blob;
        size_t hosts;
        uint32_t attempts;
    } cases[] = {
        {"more hosts than a setup page adds", manyHosts, CAlertJob::kMaxEntries + 1, 1},
        {"attempts 7", BlobBytes().Int(1).Int(1).Str("h").Int(7), 1, 6},
        {"attempts negative", BlobBytes().Int(1).Int(1).Str("h").Int(0xFFFFFFFF), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAlarmNotifyJob job;
        ASSERT_EQ(LoadExact(job, c.blob, c.blob.size()), static_cast<int>(c.blob.size()));
        const AlarmNotifySettings got = job.GetSettings();
        ASSERT_EQ(got.hosts.size(), c.hosts);
        EXPECT_EQ(got.hosts.back().attempts, c.attempts);
        // A fresh job must load the saved form of the adjusted values and save it unchanged.
        CAlarmNotifyJob again;
        const Bytes saved = SaveAll(job);
        ASSERT_EQ(LoadExact(again, saved, saved.size()), static_cast<int>(saved.size()));
        EXPECT_EQ(SaveAll(again), saved);
    }
}

TEST(AlertJobBlobOutOfRange, LoadAppendsPastTheSetupLimit) {
    for (const JobKind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        auto job = k.make();
        // The full job has kMaxEntries - 1 entries; the first load brings it to kMaxEntries and
        // the second takes it past the limit, and both are still accepted.
        k.full(*job, 1);
        // Load appends (the camera empties the job with Stop first): a list already full
        // for the setup pages still takes what the blob holds.
        const int n = static_cast<int>(k.smallBytes.size());
        ASSERT_EQ(job->Load(k.smallBytes.data(), k.smallBytes.size()), n);
        const size_t before = SaveAll(*job).size();
        EXPECT_EQ(job->Load(k.smallBytes.data(), k.smallBytes.size()), n);
        // The second load made the blob longer, so its entry was appended, not dropped.
        EXPECT_GT(SaveAll(*job).size(), before);
    }
}

}  // namespace
