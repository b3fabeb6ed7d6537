// The viewer session's channels over scripted TCP 912 peers: replies cut anywhere, hostile
// replies, one request in flight, the status rules and the 15 s reply time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/session/video_link.h"
#include "webcontrol/viewer/session/viewer_log.h"
#include "webcontrol/viewer/session/viewer_session.h"
#include "temp_dir.h"

namespace {

using namespace okarin_test;
using okarin::CCameraChannel;

class SessionVideoTest : public ::testing::Test {
protected:
    // Looping tests call SetUp again to start over. The new session replaces the old one, but
    // host_ keeps the old peers, so callers clear connected_ and Video matches peers by the
    // current session's channel links.
    void SetUp() override {
        session_ = std::make_unique<okarin::CViewerSession>(host_, "OkarinTest");
        session_->serverAddress = "127.0.0.1";
        session_->Connect();
    }
    // Polls once and connects every new video link.
    void PollAndConnect() {
        // A peer is reported connected only once, so calling this again after a reply only lets
        // the session send its next request. Peers that are no longer alive are skipped.
        session_->PollVideo();
        for (auto& peer : host_.peers)
            if (peer->port == plat::PortNumber(912) && peer->alive && !Connected(peer.get())) {
                connected_.push_back(peer.get());
                peer->events->OnLinkConnected(0);
            }
    }
    bool Connected(ScriptedPeer* p) const {
        return std::find(connected_.begin(), connected_.end(), p) != connected_.end();
    }
    // Returns the live port 912 peer whose event sink is the channel's current video link, or an
    // empty pointer when there is none. Old sessions' peers stay in host_, so matching on the link
    // picks the right one; if several match, the last one wins.
    std::shared_ptr<ScriptedPeer> Video(int channel) const {
        std::shared_ptr<ScriptedPeer> found;
        for (auto& peer : host_.peers)
            if (peer->port == plat::PortNumber(912) && peer->alive && peer->events == session_->GetChannel(channel).video())
                found = peer;
        return found;
    }
    static void Feed(ScriptedPeer& peer, const std::vector<uint8_t>& bytes, size_t pieces) {
        // step is the size divided by pieces, rounded up, so pieces must not be zero and the data
        // may come in fewer calls than asked. 300 bytes in 7 pieces gives step 43: six calls of 43
        // bytes and one of 42. 10 bytes in 7 pieces gives step 2 and only five calls.
        const size_t step = (bytes.size() + pieces - 1) / pieces;
        for (size_t at = 0; at < bytes.size(); at += step)
            peer.events->OnLinkData(bytes.data() + at, std::min(step, bytes.size() - at));
    }

    FakeTicks ticks_;
    FakeSessionHost host_;
    std::unique_ptr<okarin::CViewerSession> session_;
    std::vector<ScriptedPeer*> connected_;
};

TEST_F(SessionVideoTest, AllSixteenChannelsConnectAndAskForTheirOwnCamera) {
    session_->layout().SetLayout(6);  // four cells shown; all sixteen still poll
    PollAndConnect();
    ASSERT_EQ(host_.CountTo(plat::PortNumber(912)), 16);
    for (int ch = 0; ch < 16; ++ch) {
        auto peer = Video(ch);
        ASSERT_TRUE(peer) << ch;
        EXPECT_EQ(peer->address, "127.0.0.1");
        ASSERT_EQ(peer->sent.size(), 1u);
        const std::vector<uint8_t>& req = peer->sent[0];
        // Each request is a fixed 264-byte block: a little-endian 1 at the start, the user name as
        // a zero-ended string from offset 8, the password from offset 40 and the channel number as
        // little-endian at offset 252.
        ASSERT_EQ(req.size(), 264u);
        EXPECT_EQ(plat::LoadLe32(req.data()), 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(req.data() + 8), "LOOKONLY");
        EXPECT_EQ(req[40], 0);  // empty password
        EXPECT_EQ(plat::LoadLe32(req.data() + 252), static_cast<uint32_t>(ch));
    }
}

TEST_F(SessionVideoTest, AReplyCutIntoPiecesIsHandledOnceAndOneRequestIsInFlight) {
    const CodedFrame frame = GreyKeyFrame();
    for (size_t pieces : {1u, 2u, 7u}) {
        // Each split starts from a fresh session, and connected_ is cleared because the peers it
        // lists belong to the session that was just replaced.
        SetUp();
        connected_.clear();
        PollAndConnect();
        host_.draws.clear();
        auto peer = Video(3);
        ASSERT_TRUE(peer);
        PollAndConnect();  // no reply yet: no second request
        EXPECT_EQ(peer->sent.size(), 1u);
        const std::vector<uint8_t> reply = VideoReply(3, &frame, "Gate", 0);
        Feed(*peer, reply, pieces);
        // However the reply is cut, the channel is drawn exactly once, after its last byte
        // arrives.
        EXPECT_EQ(host_.draws[3], 1) << pieces;
        CCameraChannel& ch = session_->GetChannel(3);
        EXPECT_TRUE(ch.HasPicture());
        EXPECT_EQ(ch.GetName(), "Gate");
        EXPECT_EQ(ch.status, CCameraChannel::kNormal);
        EXPECT_EQ(ch.GetFrame()[1000], 0x80);  // decoded into the channel's frame
        EXPECT_EQ(ch.GetFrameTime().wYear, 2026);
        PollAndConnect();
        EXPECT_EQ(peer->sent.size(), 2u) << "the next request follows the complete reply";
    }
}

TEST_F(SessionVideoTest, TwoRepliesInOneReadAreBothTaken) {
    const CodedFrame frame = GreyKeyFrame(0x40);
    PollAndConnect();
    host_.draws.clear();
    auto peer = Video(5);
    std::vector<uint8_t> two = VideoReply(5, &frame, "Door");
    const std::vector<uint8_t> second = VideoReply(5, nullptr);
    two.insert(two.end(), second.begin(), second.end());
    // Both replies arrive in a single call, so the link must cut them apart itself, handle each
    // one and stay open.
    peer->events->OnLinkData(two.data(), two.size());
    EXPECT_EQ(host_.draws[5], 2);
    EXPECT_FALSE(peer->closed);
    // The second reply carries no picture, so the status follows the later reply rather than the
    // earlier picture.
    EXPECT_EQ(session_->GetChannel(5).status, CCameraChannel::kNoCamera);
}

TEST_F(SessionVideoTest, HostileRepliesCloseTheConnectionAndChangeNothing) {
    const CodedFrame frame = GreyKeyFrame();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks one rule of an otherwise valid reply for channel 2, named in what. The last
    // two use a reply for channel 9 and one whose 64-byte name field at offset 8 has no ending
    // zero.
    std::vector<Case> cases;
    {
        auto b = VideoReply(2, &frame);
        Put32(b, 256, -5);
        cases.push_back({"negative N", b});
    }
    {
        auto b = VideoReply(2, nullptr);
        Put32(b, 0, 1);
        Put32(b, 256, 230170);  // one past the buffer
        Put32(b, 92, 230170);
        cases.push_back({"N past the buffer", b});
    }
    {
        auto b = VideoReply(2, &frame);
        Put32(b, 92, static_cast<int32_t>(frame.data.size()) + 1);
        cases.push_back({"header count differs from N", b});
    }
    cases.push_back({"another channel", VideoReply(9, &frame)});
    {
        auto b = VideoReply(2, &frame);
        std::memset(b.data() + 8, 'A', 64);
        cases.push_back({"name without end", b});
    }
    for (const Case& c : cases) {
        // Every case begins with a fresh session so that a link closed in the previous case cannot
        // hide the result.
        SetUp();
        connected_.clear();
        PollAndConnect();
        host_.draws.clear();
        auto peer = Video(2);
        ASSERT_TRUE(peer);
        peer->events->OnLinkData(c.bytes.data(), c.bytes.size());
        // The bad reply closes the link before any of it reaches the channel: nothing is drawn and
        // no picture is kept.
        EXPECT_TRUE(peer->closed) << c.what;
        EXPECT_EQ(host_.draws[2], 0) << c.what;
        EXPECT_FALSE(session_->GetChannel(2).HasPicture()) << c.what;
        // The channel retries through its reply time-out.
        ticks_.Advance(15001);
        // The first poll after the time-out only marks the channel kNoReply. The replacement link
        // appears on the poll after it, so Video(2) then names a different peer.
        session_->PollVideo();
        EXPECT_EQ(session_->GetChannel(2).status, CCameraChannel::kNoReply) << c.what;
        session_->PollVideo();
        EXPECT_NE(Video(2), peer) << c.what;
    }
}

TEST_F(SessionVideoTest, StatusFollowsTheReplyWithoutPicture) {
    const CodedFrame frame = GreyKeyFrame();
    PollAndConnect();
    auto peer = Video(4);
    CCameraChannel& ch = session_->GetChannel(4);
    struct Step {
        std::vector<uint8_t> reply;
        int status;
    };
    // A refused login (channel -1) and a reply without a picture are not treated as hostile. The
    // link stays open, and the status moves with each reply, going back to kLoginRefused even
    // after a picture.
    const Step steps[] = {
        {VideoReply(-1, nullptr), CCameraChannel::kLoginRefused},
        {VideoReply(4, nullptr), CCameraChannel::kNoCamera},
        {VideoReply(4, &frame), CCameraChannel::kNormal},
        {VideoReply(-1, nullptr), CCameraChannel::kLoginRefused},
    };
    for (const Step& s : steps) {
        const size_t before = peer->sent.size();
        // Each reply is fed in three pieces, and each complete reply frees exactly one further
        // request on the next poll.
        Feed(*peer, s.reply, 3);
        EXPECT_EQ(ch.status, s.status);
        PollAndConnect();
        EXPECT_EQ(peer->sent.size(), before + 1);  // each reply lets the next request go
    }
    EXPECT_FALSE(peer->closed);
}

// A server that refuses the channels' connections: each channel logs why once for its run
// of failures, not at every try.
TEST_F(SessionVideoTest, RefusedConnectionsAreLoggedOnceWithTheReason) {
    const std::string logPath = plat::JoinPath(plat::DataFolder(), okarin::kViewerLogFile);
    // Only what the log gains after this point is checked, since the file may already hold earlier
    // lines.
    const size_t logBefore = kova_test::ReadWholeFile(logPath).size();
    std::vector<ScriptedPeer*> refused;
    // Three rounds. Each round polls, refuses with ECONNREFUSED every peer not refused before,
    // then moves the clock past the 15 s time-out so the channels open new links in the next
    // round.
    for (int round = 0; round < 3; ++round) {
        session_->PollVideo();
        for (auto& peer : host_.peers)
            if (peer->port == plat::PortNumber(912) && peer->alive &&
                std::find(refused.begin(), refused.end(), peer.get()) == refused.end()) {
                refused.push_back(peer.get());
                peer->events->OnLinkConnected(ECONNREFUSED);
            }
        ticks_.Advance(15001);
    }
    // Sixteen channels over at least two rounds give at least 32 refused links.
    EXPECT_GE(refused.size(), 32u) << "the channels try again";
    const std::string logged = kova_test::ReadWholeFile(logPath).substr(logBefore);
    // The log counts channels from 1, so these are the lines of the first and the last channel.
    // Each must appear once, however many times it was refused.
    for (int ch : {1, 16}) {
        const std::string line = "Channel " + std::to_string(ch) + ": the connection failed: Connection refused";
        const size_t at = logged.find(line);
        EXPECT_NE(at, std::string::npos) << logged;
        EXPECT_EQ(logged.find(line, at + 1), std::string::npos) << logged;
    }
}

TEST_F(SessionVideoTest, FifteenSecondsWithoutReplyShowConnectFailedAndReconnect) {
    PollAndConnect();
    host_.draws.clear();
    auto first = Video(0);
    // 15000 ms is still within the limit; only the step to 15001 ms makes the channel give up, so
    // the time-out needs more than 15 s without a reply.
    ticks_.Advance(15000);
    PollAndConnect();
    EXPECT_EQ(session_->GetChannel(0).status, CCameraChannel::kNormal);  // not more than 15 s yet
    ticks_.Advance(1);
    session_->PollVideo();
    EXPECT_EQ(session_->GetChannel(0).status, CCameraChannel::kNoReply);
    // Changing to kNoReply draws the channel once.
    EXPECT_EQ(host_.draws[0], 1);
    EXPECT_EQ(Video(0), first) << "the old connection lives until the next poll";
    // This poll closes the first link and opens a new one, which PollAndConnect reports connected
    // so it sends its first request.
    PollAndConnect();
    auto second = Video(0);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->alive);
    EXPECT_EQ(second->sent.size(), 1u);
    EXPECT_EQ(host_.draws[0], 2) << "the cleared picture is drawn with the new connection";
}

TEST_F(SessionVideoTest, AlarmBeepIsCoalescedAcrossCellsAndChannels) {
    const CodedFrame frame = GreyKeyFrame();
    // With the beep switched on and all sixteen channels in alarm, forty-eight checks at one
    // moment give a single beep, and a check 1000 ms later gives the second.
    session_->alarmBeepOn = 1;
    PollAndConnect();
    for (int ch = 0; ch < 16; ++ch) {
        session_->GetChannel(ch).live.Alarm = 1;
        auto b = VideoReply(ch, &frame, "Cam", 1);
        Video(ch)->events->OnLinkData(b.data(), b.size());
    }
    for (int draw = 0; draw < 3; ++draw)
        for (int ch = 0; ch < 16; ++ch) EXPECT_TRUE(session_->GetChannel(ch).IsAlarmActive(ticks_.now()));
    EXPECT_EQ(host_.beeps, 1);
    ticks_.Advance(1000);
    EXPECT_TRUE(session_->GetChannel(0).IsAlarmActive(ticks_.now()));
    EXPECT_EQ(host_.beeps, 2);
    // 10000 ms after the replies, the alarm of channel 0 has ended.
    ticks_.Advance(9000);
    EXPECT_FALSE(session_->GetChannel(0).IsAlarmActive(ticks_.now()));
    // Playback shows the alarm frame without a beep.
    session_->GetChannel(1).mode = CCameraChannel::kPlayback;
    session_->GetChannel(1).SetAlarm(true);
    // The count stays at two, so the playback channel's active alarm adds no beep here.
    ticks_.Advance(2000);
    EXPECT_TRUE(session_->GetChannel(1).IsAlarmActive(ticks_.now()));
    EXPECT_EQ(host_.beeps, 2);
}

}  // namespace
