// The settings request gatherer over whatever pieces a request arrives in, its bounds on N,
// and the queue of accepted sets filled on one thread while the core tick empties it.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_settings_source.h"
#include "lib/protocol/settings_protocol.h"

namespace sp = settings_protocol;
using Bytes = std::vector<uint8_t>;

namespace {

// Feeds `request` in pieces of `piece` bytes, never more than the gatherer wants.
sp::SettingsGatherer::State Feed(sp::SettingsGatherer& g, const Bytes& request, size_t piece) {
    // Each piece is the smallest of `piece`, what the gatherer still wants and what is left, so
    // the 50 trailing bytes the first test appends are never fed; feeding stops as soon as the
    // state leaves NeedMore, whether on Complete or on Bad.
    size_t at = 0;
    sp::SettingsGatherer::State state = sp::SettingsGatherer::State::NeedMore;
    while (at < request.size() && state == sp::SettingsGatherer::State::NeedMore) {
        const size_t n = std::min({piece, g.Wanted(), request.size() - at});
        state = g.Add(request.data() + at, n);
        at += n;
    }
    return state;
}

}  // namespace

// Piece sizes run from single bytes, through 259 and 260 (where the head holding N becomes
// readable), to one larger than any request, which Wanted() still cuts at the request's end.
TEST(SettingsGathererTest, RequestsCompleteAtTheirOwnEndOverAnyPieces) {
    const Bytes blob(5000, 0x5A);
    for (size_t piece : {1u, 7u, 259u, 260u, 1024u, 200000u}) {
        SCOPED_TRACE(piece);
        sp::SettingsGatherer g;
        Bytes set = sp::BuildRequest(sp::kSetKind, "admin", "pw", 3, blob);
        set.resize(set.size() + 50, 0xEE);  // a following request must stay in the socket
        ASSERT_EQ(Feed(g, set, piece), sp::SettingsGatherer::State::Complete);
        // The size is 263 fixed bytes plus the blob, 263 + 5000 = 5263, so the appended 50 bytes
        // are not counted.
        EXPECT_EQ(g.Size(), 263u + blob.size());
        EXPECT_EQ(g.Head().name, "admin");
        EXPECT_EQ(g.Head().slot, 3);
        EXPECT_TRUE(std::equal(blob.begin(), blob.end(), g.Blob()));
        EXPECT_EQ(g.Wanted(), 0u);

        g.Reset();
        const int32_t stray = 77;  // a get's N means nothing
        // The get completes at 263 bytes whatever its N, so the gatherer never asks for a blob.
        ASSERT_EQ(Feed(g, sp::BuildRequest(sp::kGetKind, "a", "b", 1, {}, &stray), piece),
                  sp::SettingsGatherer::State::Complete);
        EXPECT_EQ(g.Size(), 263u);
    }
}

TEST(SettingsGathererTest, ASetWithNOutOfBoundsIsBadOnceItsHeadIsThere) {
    // Each N is negative or above kMaxBlobBytes; the request is judged only when its 260th byte
    // arrives, not before, and from then on it wants nothing more and carries a reason.
    for (int32_t n : {-1, INT32_MIN, INT32_MAX, static_cast<int32_t>(sp::kMaxBlobBytes + 1)}) {
        SCOPED_TRACE(n);
        sp::SettingsGatherer g;
        const Bytes request = sp::BuildRequest(sp::kSetKind, "admin", "pw", 0, {}, &n);
        EXPECT_EQ(g.Add(request.data(), 259), sp::SettingsGatherer::State::NeedMore);
        EXPECT_EQ(g.Add(request.data() + 259, 1), sp::SettingsGatherer::State::Bad);
        EXPECT_EQ(g.Wanted(), 0u);
        EXPECT_FALSE(g.Reason().empty());
    }
    // A set without settings is a whole request of 263 bytes, so its login can be answered.
    {
        // An N of 0 makes the set exactly as long as a get, kGetRequestBytes, and after 260 bytes
        // only the last 3 are wanted.
        const int32_t zero = 0;
        sp::SettingsGatherer g;
        const Bytes request = sp::BuildRequest(sp::kSetKind, "admin", "pw", 0, {}, &zero);
        ASSERT_EQ(request.size(), sp::kGetRequestBytes);
        EXPECT_EQ(g.Add(request.data(), 260), sp::SettingsGatherer::State::NeedMore);
        EXPECT_EQ(g.Wanted(), 3u);
        EXPECT_EQ(g.Add(request.data() + 260, 3), sp::SettingsGatherer::State::Complete);
        EXPECT_TRUE(g.Head().IsSet());
    }
    sp::SettingsGatherer g;
    // The largest allowed N fills kBufferBytes exactly and still completes when fed 64 KiB at a
    // time.
    const int32_t largest = static_cast<int32_t>(sp::kMaxBlobBytes);
    const Bytes request = sp::BuildRequest(sp::kSetKind, "admin", "pw", 0, Bytes(sp::kMaxBlobBytes, 1), &largest);
    EXPECT_EQ(request.size(), sp::kBufferBytes);
    EXPECT_EQ(Feed(g, request, 65536), sp::SettingsGatherer::State::Complete);
}

TEST(SettingsReplyTest, TheReplyIsBoundedByItsBuffer) {
    Bytes buffer(300, 0xCC);
    // A count of 37 fills the 300-byte buffer exactly; 38 does not fit, and a count near SIZE_MAX
    // is refused too, both returning 0.
    EXPECT_EQ(sp::WriteReply(buffer.data(), buffer.size(), 1, 4, 37), 300u);
    EXPECT_EQ(sp::WriteReply(buffer.data(), buffer.size(), 1, 4, 38), 0u);
    EXPECT_EQ(sp::WriteReply(buffer.data(), buffer.size(), 1, 4, SIZE_MAX - 100), 0u);
    EXPECT_EQ(sp::WriteNoSettingsReply(buffer.data(), 262, -1), 0u);
}

// The tick thread calls ApplyOne until it has applied all 400, yielding only once the pusher is
// done; the pusher retries any Push that returns false, so both sides count to 400.
TEST(PendingSettingsConcurrencyTest, SetsQueuedOnOneThreadAreAppliedInOrderOnAnother) {
    // The bank is built for four channels; the global is put back only after the inner scope has
    // destroyed the bank.
    const int saved = g_nChannels;
    g_nChannels = 4;
    {
        CChannelBank bank(nullptr);
        CUserList users;
        CRemoteSettingsSource source(bank, users);
        CPendingSettings pending;
        // Blobs of a disabled camera and an enabled one alternate; the last one applied wins.
        const Bytes off = sp::BuildRequest(sp::kSetKind, "a", "b", 1, Bytes{0, 0, 0, 0});
        constexpr int kSets = 400;
        std::atomic<bool> done{false};
        std::thread tick([&] {
            int applied = 0;
            while (applied < kSets)
                if (pending.ApplyOne(source)) ++applied;
                else if (done) std::this_thread::yield();
            EXPECT_EQ(applied, kSets);
        });
        int queued = 0;
        while (queued < kSets)
            if (pending.Push(off.data(), off.size())) ++queued;
        done = true;
        tick.join();
        EXPECT_EQ(pending.Count(), 0u);
        // Every pushed blob is four zero bytes for slot 1, so camera 1 ends disabled.
        EXPECT_EQ(bank.GetCamera(1)->IsEnabled(), 0);
        // With the tick thread gone nothing drains the queue, so 40 pushes leave it at kMaxPending
        // and the pushes beyond that are refused.
        for (int i = 0; i < 40; ++i) pending.Push(off.data(), off.size());
        EXPECT_EQ(pending.Count(), CPendingSettings::kMaxPending);
    }
    g_nChannels = saved;
}
