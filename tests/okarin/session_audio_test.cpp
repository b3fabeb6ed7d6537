// The channels' TCP 914 connections and sound over scripted peers, the TCP 81 catalogue,
// and the profiles the channels connect with.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <mutex>

#include "platform/audio/gsm_codec.h"
#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "platform/profile/protect.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/session/audio_link.h"
#include "webcontrol/viewer/session/gsm_decoder.h"
#include "webcontrol/viewer/session/video_link.h"
#include "webcontrol/viewer/session/viewer_log.h"
#include "webcontrol/viewer/session/viewer_session.h"
#include "temp_dir.h"

namespace {

using namespace okarin_test;
using okarin::CCameraChannel;

// A sound output that keeps what it is given.
struct SoundSink {
    // Guards blocks, which SinkOut::Write appends to while the test reads it in WaitPlayed and in
    // the checks.
    std::mutex lock;
    // Byte count of each block written, in the order written.
    std::vector<size_t> blocks;
};
// Output returned by the session's factory: Write only records the size and reports success, and
// Drain does nothing.
class SinkOut : public plat::WaveOut {
public:
    explicit SinkOut(SoundSink& sink) : sink_(sink) {}
    bool Write(const uint8_t*, size_t bytes, plat::Event&) override {
        std::lock_guard<std::mutex> hold(sink_.lock);
        sink_.blocks.push_back(bytes);
        return true;
    }
    void Drain(plat::Event&) override {}
    bool IsNull() const override { return false; }

private:
    SoundSink& sink_;
};

// Encodes a square wave of the given number of PCM blocks: only the high byte of each 16-bit
// sample is set, 0xE0 for bytes 0 to 39, 0x20 for 40 to 79, and so on; the result is cut to the
// bytes the encoder wrote.
std::vector<uint8_t> GsmOf(size_t blocks) {
    std::vector<uint8_t> pcm(blocks * plat::kGsmPcmBlockBytes);
    for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = static_cast<uint8_t>((i / 40) % 2 ? 0x20 : 0xE0);
    std::vector<uint8_t> gsm(blocks * plat::kGsmBlockBytes);
    plat::GsmEncoder encoder;
    gsm.resize(encoder.Encode(pcm.data(), pcm.size(), gsm.data()));
    return gsm;
}

// ticks_ is declared before host_ and session_, so the fake clock outlives both.
class SessionAudioTest : public ::testing::Test {
protected:
    // Every session here plays into sink_ and connects through the fake host's scripted peers.
    void SetUp() override {
        session_ = std::make_unique<okarin::CViewerSession>(
            host_, "OkarinTest", [this](const plat::WaveFormat&) { return std::make_unique<SinkOut>(sink_); });
        session_->serverAddress = "127.0.0.1";
        session_->Connect();
    }
    // The live scripted peer serving the channel's audio link, or nullptr when there is none.
    std::shared_ptr<ScriptedPeer> AudioPeer(int ch) {
        for (auto& peer : host_.peers)
            if (peer->alive && peer->events == session_->GetChannel(ch).audio()) return peer;
        return nullptr;
    }
    // Hands the bytes to the audio link as if they had arrived from the server.
    void Deliver(int ch, const std::vector<uint8_t>& bytes) {
        auto peer = AudioPeer(ch);
        ASSERT_TRUE(peer);
        peer->events->OnLinkData(bytes.data(), bytes.size());
    }
    // Polls up to 2000 times at 5 ms, about ten seconds, and returns without failing, so the check
    // that follows reports any shortfall.
    void WaitPlayed(size_t blocks) {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> hold(sink_.lock);
                if (sink_.blocks.size() >= blocks) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    FakeTicks ticks_;
    FakeSessionHost host_;
    SoundSink sink_;
    std::unique_ptr<okarin::CViewerSession> session_;
};

TEST_F(SessionAudioTest, AudioConnectsOnlyForProfilesThatAskAndDecodesEachReply) {
    // While no profile asks for sound, polling opens no audio connection.
    session_->PollAudio();
    EXPECT_EQ(host_.CountTo(plat::PortNumber(914)), 0);
    CCameraChannel& ch = session_->GetChannel(6);
    ch.live.Audio = 1;
    session_->PollAudio();
    ASSERT_EQ(host_.CountTo(plat::PortNumber(914)), 1);
    auto peer = AudioPeer(6);
    // Error code 0 means the connection came up; a later test passes ECONNREFUSED for a refused
    // one.
    peer->events->OnLinkConnected(0);
    // Connecting sends one request of eight zero bytes.
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0], std::vector<uint8_t>(8, 0));
    session_->PollAudio();
    EXPECT_EQ(peer->sent.size(), 1u) << "one request in flight";

    for (size_t blocks : {1u, 2u}) {
        // Replies of one and then two blocks each decode to 640 bytes per block, and the poll
        // after each may ask again.
        Deliver(6, AudioReply(GsmOf(blocks)));
        EXPECT_EQ(ch.lastDecodedBytes(), blocks * 640);
        session_->PollAudio();
    }
    WaitPlayed(2);
    std::lock_guard<std::mutex> hold(sink_.lock);
    EXPECT_EQ(sink_.blocks, (std::vector<size_t>{640, 1280})) << "played in order";
    EXPECT_TRUE(host_.messages.empty());
}

TEST_F(SessionAudioTest, DecoderTakesWholeBlocksOnly) {
    struct Case {
        size_t gsmBytes, pcmBytes;
    };
    // 65 GSM bytes give one block of 640 bytes; 140 give two and leave the rest.
    const std::vector<uint8_t> gsm = GsmOf(3);
    // 195 bytes give all three blocks, 1920 bytes; each result is a whole multiple of 640.
    for (const Case c : {Case{65, 640}, Case{140, 1280}, Case{195, 1920}}) {
        std::vector<uint8_t> out(2000);
        size_t decoded = 0;
        std::string error;
        ASSERT_TRUE(okarin::CGsmDecoder().Convert(gsm.data(), c.gsmBytes, out.data(), out.size(), &decoded, &error));
        EXPECT_EQ(decoded, c.pcmBytes) << c.gsmBytes;
    }
}

// 400 blocks would decode to 256,000 bytes, but one reply yields at most 230,400, that is 360
// blocks of 640, even though the buffer has room for one block more.
TEST_F(SessionAudioTest, SoundOfOneReplyIsCutAtThreeHundredSixtyBlocks) {
    const std::vector<uint8_t> gsm = GsmOf(400);
    uint8_t out[230400 + 640] = {};
    size_t decoded = 0;
    std::string error;
    okarin::CGsmDecoder decoder;
    ASSERT_TRUE(decoder.Convert(gsm.data(), gsm.size(), out, sizeof out, &decoded, &error));
    EXPECT_EQ(decoded, 230400u);
    // Through a channel too: the reply is taken whole and its sound cut.
    CCameraChannel& ch = session_->GetChannel(0);
    ch.live.Audio = 1;
    session_->PollAudio();
    AudioPeer(0)->events->OnLinkConnected(0);
    Deliver(0, AudioReply(gsm));
    EXPECT_EQ(ch.lastDecodedBytes(), 230400u);
    // A reply whose N matches its body is not closed, even when its sound is cut.
    EXPECT_FALSE(AudioPeer(0)->closed);
}

// The two Advance(3000) steps around the empty reply add up to the 6,000 ms that must be passed
// before the connection is rebuilt.
TEST_F(SessionAudioTest, EmptyRepliesDoNotCountAsSoundAndSixSecondsRebuildTheConnection) {
    CCameraChannel& ch = session_->GetChannel(2);
    ch.live.Audio = 1;
    session_->PollAudio();
    auto first = AudioPeer(2);
    first->events->OnLinkConnected(0);
    ticks_.Advance(3000);
    Deliver(2, AudioReply({}));  // N 0: plays nothing, no message, no reset of the silence
    session_->PollAudio();
    ticks_.Advance(3000);
    session_->PollAudio();
    EXPECT_EQ(AudioPeer(2), first);  // 6,000 ms is not more than 6 s
    ticks_.Advance(1);
    session_->PollAudio();  // flag cleared
    session_->PollAudio();  // rebuilt
    EXPECT_NE(AudioPeer(2), first);
    EXPECT_TRUE(host_.messages.empty());
    std::lock_guard<std::mutex> hold(sink_.lock);
    EXPECT_TRUE(sink_.blocks.empty());
}

TEST_F(SessionAudioTest, HostileAudioRepliesCloseTheConnectionAndFailuresAreShownOnce) {
    CCameraChannel& ch = session_->GetChannel(1);
    ch.live.Audio = 1;
    session_->PollAudio();
    AudioPeer(1)->events->OnLinkConnected(0);
    // Each N is negative or disagrees with the reply's empty body; every one closes the
    // connection, and 6,001 ms plus two polls open and connect a new one for the next N.
    for (int32_t n : {-1, 64, 230170, 230490, 2147483647}) {
        auto peer = AudioPeer(1);
        ASSERT_TRUE(peer);
        Deliver(1, AudioReply({}, n));
        EXPECT_TRUE(peer->closed) << n;
        ticks_.Advance(6001);
        session_->PollAudio();
        session_->PollAudio();
        AudioPeer(1)->events->OnLinkConnected(0);
    }
    EXPECT_TRUE(host_.messages.empty());
    // Sound that cannot be decoded: the failure is shown once, then only logged.
    const std::vector<uint8_t> part(40, 1);
    for (int i = 0; i < 3; ++i) ch.OnAudioData(part.data(), part.size());
    EXPECT_EQ(host_.messages.size(), 1u);
    // A change of the channel's settings shows the next failure again.
    ch.SelectProfile();
    ch.OnAudioData(part.data(), part.size());
    EXPECT_EQ(host_.messages.size(), 2u);
}

TEST_F(SessionAudioTest, CatalogueRepliesAreSplitAtLineFeeds) {
    struct Case {
        // complete is what RequestCatalogue returns; names is checked only when it is true.
        const char* what;
        std::vector<std::vector<uint8_t>> reads;
        bool complete;
        std::vector<std::string> names;
    };
    // One catalogue that the in-pieces case splits after two bytes, inside its length field.
    std::vector<uint8_t> twoReads = Catalogue("0212CH1\n0212CH2\n");
    const Case cases[] = {
        {"empty list", {Catalogue("")}, true, {}},
        {"final line feed", {Catalogue("A\nB\n")}, true, {"A", "B"}},
        {"no final line feed", {Catalogue("A\nB")}, true, {"A"}},
        {"NUL inside", {Catalogue(std::string("A\nB\n\0C\n", 7))}, true, {"A", "B"}},
        {"in pieces",
         {std::vector<uint8_t>(twoReads.begin(), twoReads.begin() + 2),
          std::vector<uint8_t>(twoReads.begin() + 2, twoReads.end())},
         true,
         {"0212CH1", "0212CH2"}},
        {"says it is longer than 8 KB", {[] {
             auto b = Catalogue(std::string(9000, 'x'));
             return b;
         }()},
         false,
         {}},
    };
    for (const Case& c : cases) {
        okarin::CommandLink& link = session_->commands();
        // The catalogue goes over the latest command-port peer, the one Connect opened.
        auto peer = host_.Latest(plat::PortNumber(81));
        ASSERT_TRUE(peer);
        size_t read = 0;
        // names starts as stale, so each check shows the list was replaced, the empty one
        // included.
        std::vector<std::string> names = {"stale"};
        const bool ok = link.RequestCatalogue(
            [&] {
                if (read < c.reads.size()) {
                    peer->events->OnLinkData(c.reads[read].data(), c.reads[read].size());
                    ++read;
                }
                return true;
            },
            [&](int ms) { ticks_.Advance(static_cast<uint32_t>(ms)); }, &names);
        EXPECT_EQ(ok, c.complete) << c.what;
        if (c.complete) {
            EXPECT_EQ(names, c.names) << c.what;
        }
        // Every request, complete or not, went out as the single byte T.
        EXPECT_EQ(peer->sent.back(), std::vector<uint8_t>{'T'}) << c.what;
    }
}

// A request that cannot be sent ends its connection at once, on either port, rather than
// leaving it open until the reply time-out; the channel's time-out then connects again.
TEST_F(SessionAudioTest, AFailedRequestSendEndsTheConnectionAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> poll;
        std::function<okarin::RequestLink*()> link;
    };
    // Sound is switched on in the current profile, so PollAudio opens an audio link as well.
    CCameraChannel& ch = session_->GetChannel(2);
    ch.current().Audio = 1;
    const Case cases[] = {
        {"video", [&] { session_->PollVideo(); }, [&] { return static_cast<okarin::RequestLink*>(ch.video()); }},
        {"audio", [&] { session_->PollAudio(); }, [&] { return static_cast<okarin::RequestLink*>(ch.audio()); }},
    };
    for (const Case& c : cases) {
        c.poll();
        okarin::RequestLink* link = c.link();
        ASSERT_TRUE(link) << c.what;
        std::shared_ptr<ScriptedPeer> peer;
        for (auto& p : host_.peers)
            if (p->alive && p->events == link) peer = p;
        ASSERT_TRUE(peer) << c.what;
        peer->sendFails = true;
        peer->events->OnLinkConnected(0);  // the first request goes at once, and fails
        EXPECT_TRUE(peer->closed) << c.what;
        // Both sides see the end: the peer is closed, and the link also refuses further requests.
        EXPECT_TRUE(link->closed()) << c.what;
        EXPECT_FALSE(link->connected()) << c.what;
        EXPECT_FALSE(link->mayRequest()) << c.what;
    }
}

TEST_F(SessionAudioTest, NoCatalogueWithinTenSecondsGivesUpWithoutMessage) {
    int pumps = 0;
    std::vector<std::string> names;
    // The sleep callback advances the fake clock, so the ten-second wait ends after nine or ten
    // pump calls instead of ten real seconds.
    const bool ok = session_->commands().RequestCatalogue([&] { return ++pumps, true; },
                                                          [&](int ms) { ticks_.Advance(static_cast<uint32_t>(ms)); }, &names);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(names.empty());
    EXPECT_GE(pumps, 9);
    EXPECT_LE(pumps, 10);
    EXPECT_TRUE(host_.messages.empty());
    // A lost command connection whose new connection fails too: "Send Error" once however
    // often the list is asked for.
    host_.Latest(plat::PortNumber(81))->closed = true;
    const int before = host_.CountTo(plat::PortNumber(81));
    const std::string logPath = plat::JoinPath(plat::DataFolder(), okarin::kViewerLogFile);
    // Only log text written after this point is examined.
    const size_t logBefore = kova_test::ReadWholeFile(logPath).size();
    for (int i = 0; i < 3; ++i)
        session_->commands().RequestCatalogue(
            [&] {
                // Every new connection is refused as soon as the pump runs, and the pump reports
                // failure.
                if (auto peer = host_.Latest(plat::PortNumber(81))) peer->events->OnLinkConnected(ECONNREFUSED);
                return false;
            },
            [](int) {}, &names);
    EXPECT_EQ(host_.CountTo(plat::PortNumber(81)), before + 3) << "each request tries a new connection";
    EXPECT_EQ(host_.messages, std::vector<std::string>{"Send Error"});
    // The log says why, once for the run of failures.
    const std::string logged = kova_test::ReadWholeFile(logPath).substr(logBefore);
    const std::string line = "The command connection failed: Connection refused";
    const size_t at = logged.find(line);
    EXPECT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, at + 1), std::string::npos) << logged;
}

// A command connection the server closed is built again for the next command, which goes out
// once the new connection is up; commands given meanwhile follow in their order.
TEST_F(SessionAudioTest, ACommandAfterTheServerClosedTheConnectionGoesOverANewOne) {
    auto first = host_.Latest(plat::PortNumber(81));
    ASSERT_TRUE(first);
    first->events->OnLinkConnected(0);
    first->events->OnLinkClosed();  // the server ended the idle connection
    EXPECT_FALSE(first->alive);
    // Both commands wait while the new connection is made and then leave in one write, x5.
    session_->SendCommand("x");
    session_->SendCommand("5");
    auto second = host_.Latest(plat::PortNumber(81));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->address, "127.0.0.1");
    EXPECT_TRUE(second->sent.empty()) << "nothing goes before the connection is up";
    second->events->OnLinkConnected(0);
    ASSERT_EQ(second->sent.size(), 1u);
    EXPECT_EQ(std::string(second->sent[0].begin(), second->sent[0].end()), "x5");
    session_->SendCommand("q");
    EXPECT_EQ(second->sent.size(), 2u) << "then straight on the open connection";
    // A send that fails on an open connection is tried once more on a new one.
    second->sendFails = true;
    // The failed send leads to a third connection, and C goes out on it alone.
    session_->SendCommand("C");
    auto third = host_.Latest(plat::PortNumber(81));
    ASSERT_TRUE(third);
    EXPECT_NE(third, second);
    third->events->OnLinkConnected(0);
    ASSERT_EQ(third->sent.size(), 1u);
    EXPECT_EQ(third->sent[0], std::vector<uint8_t>{'C'});
    EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
