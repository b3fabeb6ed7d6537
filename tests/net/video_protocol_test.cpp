// The TCP 912 messages over bytes: requests read from buffers built by offset, requests
// gathered from reads however they are cut, damaged streams, and the reply layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/base/little_endian.h"
#include "lib/protocol/video_protocol.h"

using namespace video_protocol;

namespace {

// A request laid out by hand from the byte table, not by our writer.
std::vector<uint8_t> HandRequest(const char* name, const char* password, int32_t channel) {
    std::vector<uint8_t> r(264, 0);
    plat::StoreLe32(r.data(), 1);
    std::memcpy(r.data() + 8, name, std::strlen(name));
    std::memcpy(r.data() + 40, password, std::strlen(password));
    plat::StoreLe32(r.data() + 252, static_cast<uint32_t>(channel));
    return r;
}

}  // namespace

TEST(VideoProtocolTest, RequestFieldsAreReadAtTheirOffsetsWithinTheirBounds) {
    std::vector<uint8_t> r = HandRequest("alice", "secret", 17);
    VideoRequest q = ParseRequest(r.data());
    EXPECT_EQ(q.name, "alice");
    EXPECT_EQ(q.password, "secret");
    EXPECT_EQ(q.channel, 17);

    // Fields without their NUL stop at 31 bytes and never run into the next field.
    std::memset(r.data() + 8, 'N', 32);
    std::memset(r.data() + 40, 'P', 32);
    std::memset(r.data() + 72, 'X', 180);
    plat::StoreLe32(r.data() + 252, 0x80000000u);
    q = ParseRequest(r.data());
    EXPECT_EQ(q.name, std::string(31, 'N'));
    EXPECT_EQ(q.password, std::string(31, 'P'));
    EXPECT_EQ(q.channel, INT32_MIN);
}

TEST(VideoProtocolTest, WrittenRequestMatchesTheByteTable) {
    uint8_t written[264];
    WriteRequest(written, "alice", "secret", 3);
    const std::vector<uint8_t> hand = HandRequest("alice", "secret", 3);
    EXPECT_EQ(std::memcmp(written, hand.data(), 264), 0);
}

TEST(VideoProtocolTest, RequestsAreGatheredHoweverTheReadsCutThem) {
    const std::vector<uint8_t> r = HandRequest("bob", "pw", 5);
    struct Case {
        const char* what;
        std::vector<size_t> cuts;
    } cases[] = {
        {"one read", {264}},
        {"100 + 164", {100, 164}},
        {"byte then rest", {1, 263}},
        {"three pieces", {88, 88, 88}},
    };
    for (const Case& c : cases) {
        RequestGatherer g;
        size_t at = 0;
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            const auto state = g.Add(r.data() + at, c.cuts[i]);
            at += c.cuts[i];
            EXPECT_EQ(state, i + 1 == c.cuts.size() ? RequestGatherer::State::Complete : RequestGatherer::State::NeedMore)
                << c.what;
        }
        EXPECT_EQ(g.Request().name, "bob") << c.what;
        EXPECT_EQ(g.Request().channel, 5) << c.what;
    }
}

// Requests sent back to back arrive cut wherever the network cuts them: reading at most what
// the gatherer wants keeps every byte, so each request comes whole and in order.
TEST(VideoProtocolTest, BackToBackRequestsCutAtSegmentSizesAreEachGatheredWhole) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 16; ++i) {
        const std::vector<uint8_t> r = HandRequest("bob", ("pw" + std::to_string(i)).c_str(), i);
        stream.insert(stream.end(), r.begin(), r.end());
    }
    for (size_t segment : {size_t{1448}, size_t{536}, size_t{1}, size_t{263}, size_t{265}}) {
        RequestGatherer g;
        int next = 0;
        for (size_t at = 0; at < stream.size();) {
            // One segment, read as the connection reads it: never past the request.
            const size_t end = std::min(stream.size(), at + segment);
            while (at < end) {
                const size_t take = std::min(end - at, g.Wanted());
                const auto state = g.Add(stream.data() + at, take);
                at += take;
                if (state != RequestGatherer::State::Complete) continue;
                EXPECT_EQ(g.Request().password, "pw" + std::to_string(next)) << segment;
                EXPECT_EQ(g.Request().channel, next) << segment;
                ++next;
            }
        }
        EXPECT_EQ(next, 16) << segment;
    }
}

TEST(VideoProtocolTest, ReplyHeadFollowsTheByteTable) {
    std::vector<uint8_t> buffer(1000, 0xEE);
    ReplyHead head;
    head.imageFlag = 1;
    head.alarmFlag = 1;
    head.name = std::string(40, 'n');  // cut to 30
    head.time.wYear = 2026;
    head.time.wMilliseconds = 999;
    head.header.keyFrame = 1;
    head.header.dataBytes = 5;
    head.header.codedHeight = 240;
    head.channel = 17;
    head.length = 5;
    ASSERT_EQ(WriteReply(buffer.data(), buffer.size(), head), 268u);
    const uint8_t* b = buffer.data();
    EXPECT_EQ(plat::LoadLe32(b + 0), 1u);
    EXPECT_EQ(plat::LoadLe32(b + 4), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 8)), std::string(30, 'n'));
    EXPECT_EQ(b[8 + 63], 0);
    EXPECT_EQ(plat::LoadLe16(b + 72), 2026);
    EXPECT_EQ(plat::LoadLe16(b + 72 + 14), 999);
    EXPECT_EQ(plat::LoadLe32(b + 88), 1u);
    EXPECT_EQ(plat::LoadLe32(b + 92), 5u);
    EXPECT_EQ(plat::LoadLe32(b + 96), 240u);
    EXPECT_EQ(plat::LoadLe32(b + 252), 17u);
    EXPECT_EQ(plat::LoadLe32(b + 256), 5u);
    EXPECT_EQ(b[260], 0xEE);  // the coded bytes are the caller's
    EXPECT_EQ(b[265] | b[266] | b[267], 0);
    EXPECT_EQ(b[268], 0xEE);

    ReplyHead back;
    ASSERT_TRUE(ReadReplyHead(b, 268, &back));
    EXPECT_EQ(back.name, std::string(30, 'n'));
    EXPECT_EQ(back.channel, 17);

    // A name is never cut inside a character: 29 bytes and a two-byte letter keep 29.
    head.name = "nnnnnnnnnnnnnnnnnnnnnnnnnnnnn\xC3\xA9";
    ASSERT_EQ(WriteReply(buffer.data(), buffer.size(), head), 268u);
    ASSERT_TRUE(ReadReplyHead(b, 268, &back));
    EXPECT_EQ(back.name, std::string(29, 'n'));
}

TEST(VideoProtocolTest, RepliesThatCannotBeWrittenAreRefused) {
    std::vector<uint8_t> buffer(kReplyBufferBytes);
    ReplyHead head;
    struct Case {
        int32_t length;
        size_t capacity;
        size_t expected;
    } cases[] = {
        {0, 263, 263},
        {0, 262, 0},
        {-1, kReplyBufferBytes, 0},
        {static_cast<int32_t>(kMaxCodedBytes), kReplyBufferBytes, kReplyBufferBytes},
        {static_cast<int32_t>(kMaxCodedBytes) + 1, kReplyBufferBytes, 0},
    };
    for (const Case& c : cases) {
        head.length = c.length;
        EXPECT_EQ(WriteReply(buffer.data(), c.capacity, head), c.expected) << c.length << " in " << c.capacity;
    }
    ASSERT_EQ(WriteNoFrameReply(buffer.data(), 263, kRefused), 263u);
    EXPECT_EQ(static_cast<int32_t>(plat::LoadLe32(buffer.data() + 252)), -1);
    EXPECT_EQ(plat::LoadLe32(buffer.data() + 256), 0u);
    EXPECT_EQ(plat::LoadLe32(buffer.data()), 0u);
}
