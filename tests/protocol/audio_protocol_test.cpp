// TCP 914 sound replies over bytes laid out from the wire layout: an int32 N, N bytes of GSM
// in 65-byte blocks, 3 trailing bytes. The server's writer and the client's gatherer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/protocol/audio_protocol.h"
#include "tests/protocol/wire_bytes.h"

namespace audio_reply_test {

using audio_protocol::ReplyGatherer;
using State = ReplyGatherer::State;

// A reply of `blocks` GSM blocks; block k is filled with the byte k. `n` overrides N.
std::vector<uint8_t> Reply(size_t blocks, std::optional<int32_t> n = {}) {
    // The reply is 4 + 65 × blocks + 3 bytes. For example, 3 blocks make 202 bytes with N = 195.
    // The fill of 0xEE leaves the 3 trailing bytes nonzero.
    std::vector<uint8_t> b(4 + blocks * 65 + 3, 0xEE);
    Put32(b, 0, n.value_or(static_cast<int32_t>(blocks * 65)));
    // Byte i of the GSM is i / 65, so every byte of block k holds k. The cast wraps past 255: for
    // block 3185 the byte is 113.
    for (size_t i = 0; i < blocks * 65; ++i) b[4 + i] = static_cast<uint8_t>(i / 65);
    return b;
}

TEST(AudioReplyGatherer, GathersAReplyFromPiecesOfAnySizeAndNothingMore) {
    // Zero blocks make a reply of 7 bytes with N = 0.
    for (size_t blocks : {size_t{0}, size_t{3}}) {
        std::vector<uint8_t> bytes = Reply(blocks);
        const size_t whole = bytes.size();
        // A second reply is appended, so `taken` shows the gatherer stops exactly at the end of
        // the first reply.
        const std::vector<uint8_t> next = Reply(1);
        bytes.insert(bytes.end(), next.begin(), next.end());
        // Pieces of 1, 3, 4 and 5 bytes cut the 4-byte count in different places.
        for (size_t piece : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, bytes.size()}) {
            SCOPED_TRACE(testing::Message() << blocks << " blocks in pieces of " << piece);
            ReplyGatherer g;
            const auto [state, taken] = Feed(g, bytes, piece);
            EXPECT_EQ(state, State::Complete);
            EXPECT_EQ(taken, whole);
            EXPECT_EQ(std::vector<uint8_t>(g.Gsm().begin(), g.Gsm().end()),
                      std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(blocks) * 65));
            EXPECT_EQ(g.DroppedBytes(), 0u);
        }
    }
}

TEST(AudioReplyGatherer, KeepsTheNewest360BlocksOfALongerReply) {
    // With 360 blocks nothing is dropped. With 3545 blocks, 3185 blocks (207,025 bytes) are
    // dropped, and the front byte is 3185 wrapped to 113.
    for (size_t blocks : {size_t{360}, size_t{361}, size_t{3545}}) {
        SCOPED_TRACE(blocks);
        ReplyGatherer g;
        const std::vector<uint8_t> bytes = Reply(blocks);
        EXPECT_EQ(Feed(g, bytes, 1000).first, State::Complete);
        ASSERT_EQ(g.Gsm().size(), 360u * 65);
        EXPECT_EQ(g.DroppedBytes(), (blocks - 360) * 65);
        EXPECT_EQ(g.Gsm().front(), static_cast<uint8_t>(blocks - 360)) << "the oldest blocks go";
        EXPECT_EQ(g.Gsm().back(), static_cast<uint8_t>(blocks - 1));
    }
}

// Counts that aren't whole blocks, or that go past 3545 blocks, are refused once the count has
// been read. Only its 4 bytes are taken.
TEST(AudioReplyGatherer, RefusesACountThatIsNotWholeBlocksInTheBuffer) {
    const struct {
        const char* what;
        int32_t n;
    } cases[] = {
        {"negative", -65},
        {"part of a block", 64},
        {"a block and a byte", 66},
        {"one block past the buffer", 3546 * 65},
        {"huge", 0x7FFFFFC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyGatherer g;
        // Pieces of 2 bytes make the count arrive over two Adds.
        const auto [state, taken] = Feed(g, Reply(2, c.n), 2);
        EXPECT_EQ(state, State::Bad);
        EXPECT_EQ(taken, 4u);
        EXPECT_TRUE(g.Gsm().empty());
    }
}

TEST(AudioReplyWriter, LaysOutWhatTheClientGathers) {
    std::vector<uint8_t> buffer(audio_protocol::kReplyBufferBytes, 0xCC);
    // The GSM is placed at offset 4 before WriteReply. WriteReply adds the little-endian count 130
    // and three zero bytes: 4 + 130 + 3 = 137.
    for (size_t i = 0; i < 130; ++i) buffer[4 + i] = static_cast<uint8_t>(i);
    const size_t size = audio_protocol::WriteReply(buffer.data(), buffer.size(), 130);
    ASSERT_EQ(size, 137u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<uint8_t>{130, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 134, buffer.begin() + 137), (std::vector<uint8_t>{0, 0, 0}));
    ReplyGatherer g;
    size_t used = 0;
    EXPECT_EQ(g.Add(buffer.data(), buffer.size(), &used), State::Complete);
    EXPECT_EQ(used, 137u);

    // The whole buffer is the bound: one byte more does not fit.
    const size_t most = audio_protocol::kReplyBufferBytes - 7;
    EXPECT_EQ(audio_protocol::WriteReply(buffer.data(), buffer.size(), most), buffer.size());
    EXPECT_EQ(audio_protocol::WriteReply(buffer.data(), buffer.size(), most + 1), 0u);
    EXPECT_EQ(audio_protocol::WriteReply(buffer.data(), 136, 130), 0u);

    // A sound request is eight zero bytes.
    EXPECT_EQ(audio_protocol::BuildRequest(), (std::array<uint8_t, 8>{}));
}

}  // namespace audio_reply_test
