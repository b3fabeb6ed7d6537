// The client's check of TCP 912 replies, over replies laid out byte by byte from the wire
// layout: head of 260 bytes (image flag at 0, alarm flag at 4, name field at 8..71, frame
// time at 72, frame header at 88 with its byte count at 92, channel at 252, N at 256), N
// coded bytes, 3 trailing bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/protocol/video_reply_gatherer.h"
#include "tests/protocol/wire_bytes.h"

namespace video_reply_test {

using video_protocol::ReplyGatherer;
using State = ReplyGatherer::State;

// One reply as the server would send it; the defaults give a valid 268-byte reply carrying a
// 5-byte frame for channel 3, and each test changes only the fields it needs.
struct Reply {
    int32_t imageFlag = 1;
    int32_t alarmFlag = 0;
    std::string name = "Gate";
    int32_t headerBytes = 5;  // the frame header's own count
    int32_t channel = 3;
    int32_t n = 5;
    // Kept apart from n so a test can make the declared N and the bytes that really follow
    // disagree; the largest-frame test sets all three alike.
    size_t codedBytes = 5;  // what actually follows the head
    // When false, all 64 bytes of the name field at 8..71 become 'A', so the field holds no
    // terminating NUL.
    bool nameEnds = true;

    std::vector<uint8_t> Bytes() const {
        // Zero-filled, so "Gate" is followed by a NUL and every field not set below reads as 0.
        std::vector<uint8_t> b(260 + codedBytes + 3, 0);
        Put32(b, 0, imageFlag);
        Put32(b, 4, alarmFlag);
        if (nameEnds) std::memcpy(b.data() + 8, name.data(), name.size());
        else std::memset(b.data() + 8, 'A', 64);
        Put32(b, 88, imageFlag);     // key frame
        Put32(b, 92, headerBytes);   // dataBytes
        Put32(b, 252, channel);
        Put32(b, 256, n);
        // The frame bytes count up from 0xA0; the uint8_t cast wraps them for long frames.
        for (size_t i = 0; i < codedBytes; ++i) b[260 + i] = static_cast<uint8_t>(0xA0 + i);
        for (size_t i = 0; i < 3; ++i) b[260 + codedBytes + i] = 0xEE;  // content ignored
        return b;
    }
};

TEST(VideoReplyGatherer, GathersAWholeReplyFromPiecesOfAnySize) {
    const Reply reply;
    const std::vector<uint8_t> bytes = reply.Bytes();
    // Pieces of 259, 260 and 261 bytes end just before, at and just after the 260-byte head; the
    // last size hands over the whole reply in one Add.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{259}, size_t{260}, size_t{261}, bytes.size()}) {
        SCOPED_TRACE(piece);
        ReplyGatherer g(3);
        const auto [state, taken] = Feed(g, bytes, piece);
        EXPECT_EQ(state, State::Complete);
        EXPECT_EQ(taken, bytes.size());
        EXPECT_EQ(g.Head().name, "Gate");
        EXPECT_EQ(g.Head().channel, 3);
        // Only the 5 coded bytes at 260..264 form the frame; the 3 trailing bytes are left out.
        EXPECT_EQ(g.Frame(), std::vector<uint8_t>(bytes.begin() + 260, bytes.begin() + 265));
    }
}

TEST(VideoReplyGatherer, TakesNothingOfTheNextReply) {
    std::vector<uint8_t> two = Reply{}.Bytes();
    const std::vector<uint8_t> second = Reply{}.Bytes();
    two.insert(two.end(), second.begin(), second.end());
    ReplyGatherer g(3);
    size_t used = 0;
    EXPECT_EQ(g.Add(two.data(), two.size(), &used), State::Complete);
    // Taking exactly one reply's 268 bytes shows the gatherer stopped after the first reply's
    // trailing bytes.
    EXPECT_EQ(used, second.size());
    EXPECT_EQ(g.Add(two.data() + used, two.size() - used, &used), State::Complete);
    EXPECT_EQ(used, 0u) << "a finished gatherer takes no more";
}

TEST(VideoReplyGatherer, ReplyWithoutAFrameAndARefusal) {
    Reply none;
    none.imageFlag = 0;
    none.headerBytes = 0;
    none.n = 0;
    none.codedBytes = 0;
    ReplyGatherer g(3);
    // Fed one byte at a time, the 263-byte frameless reply still completes.
    EXPECT_EQ(Feed(g, none.Bytes(), 1).first, State::Complete);
    EXPECT_TRUE(g.Frame().empty());

    Reply refused = none;
    // Channel -1 gives Refused, a separate state from Bad.
    refused.channel = -1;
    ReplyGatherer r(3);
    EXPECT_EQ(Feed(r, refused.Bytes(), 300).first, State::Refused);
}

TEST(VideoReplyGatherer, RefusesDamagedHeads) {
    struct Case {
        const char* what;
        Reply reply;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        Reply r;
        change(r);
        cases.push_back({what, r});
    };
    add("another channel than asked", [](Reply& r) { r.channel = 4; });
    add("channel far out", [](Reply& r) { r.channel = 0x7FFFFFFF; });
    // headerBytes follows n here and below, so each case breaks only the rule it names.
    add("negative N", [](Reply& r) { r.n = -5; r.headerBytes = -5; });
    add("N past the reply buffer", [](Reply& r) { r.n = 230432 - 262; r.headerBytes = r.n; });
    add("N huge", [](Reply& r) { r.n = 0x7FFFFFF0; r.headerBytes = r.n; });
    add("header count differs from N", [](Reply& r) { r.headerBytes = 4; });
    add("a frame without the image flag", [](Reply& r) { r.imageFlag = 0; });
    add("image flag neither 0 nor 1", [](Reply& r) { r.imageFlag = 2; });
    add("name without its end", [](Reply& r) { r.nameEnds = false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyGatherer g(3);
        // Pieces of 64 bytes deliver the head across several Add calls before its fields can be
        // checked.
        const auto [state, taken] = Feed(g, c.reply.Bytes(), 64);
        EXPECT_EQ(state, State::Bad);
        EXPECT_LE(taken, 260u) << "nothing past the head is taken from a bad reply";
        EXPECT_FALSE(g.Error().empty());
        EXPECT_TRUE(g.Frame().empty());
    }
}

TEST(VideoReplyGatherer, TheLargestFrameTheBufferHoldsIsTaken) {
    Reply big;
    big.n = 230432 - 263;
    big.headerBytes = big.n;
    big.codedBytes = static_cast<size_t>(big.n);
    ReplyGatherer g(3);
    EXPECT_EQ(Feed(g, big.Bytes(), 4096).first, State::Complete);
    EXPECT_EQ(g.Frame().size(), static_cast<size_t>(big.n));
}

TEST(VideoRequestBuilder, LaysOutTheRequestAsTheServerReadsIt) {
    uint8_t request[video_protocol::kRequestBytes];
    // The 40-character password is longer than its field, which ends at byte 71.
    video_protocol::WriteRequest(request, "viewer", std::string(40, 'p'), 17);
    const video_protocol::VideoRequest parsed = video_protocol::ParseRequest(request);
    EXPECT_EQ(parsed.name, "viewer");
    EXPECT_EQ(parsed.password, std::string(31, 'p')) << "cut to leave room for the NUL";
    EXPECT_EQ(parsed.channel, 17);
    // "viewer" fills bytes 8..13 of the name field, so byte 14 must be its NUL.
    EXPECT_EQ(request[8 + 6], 0);
    EXPECT_EQ(request[40 + 31], 0);
    // The channel is checked at its lowest byte, 252.
    EXPECT_EQ(request[252], 17);
}

}  // namespace video_reply_test
