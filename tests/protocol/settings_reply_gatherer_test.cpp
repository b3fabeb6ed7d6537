// The client's check of TCP 913 replies, over replies laid out byte by byte from the wire
// layout: head of 260 bytes (status at 0, slot at 252, N at 256), N bytes of settings, 3
// trailing bytes; and the voice modem list after the settings blob (an int32 count, then
// each name as an int32 length and its bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/protocol/settings_reply_gatherer.h"
#include "tests/protocol/wire_bytes.h"

namespace settings_reply_test {

using settings_protocol::ReplyGatherer;
using State = ReplyGatherer::State;

// The default reply is a head of 260 bytes, 12 bytes of settings and 3 trailing bytes, 275 in all,
// for slot 5 with status 1.
struct Reply {
    int32_t status = 1;
    int32_t slot = 5;
    int32_t n = 12;
    // Keeping this apart from `n` lets a reply claim a count other than the bytes that follow.
    size_t bodyBytes = 12;  // what actually follows the head

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b(260 + bodyBytes + 3, 0);
        Put32(b, 0, status);
        for (size_t i = 4; i < 252; ++i) b[i] = 0x5A;  // not significant
        Put32(b, 252, slot);
        Put32(b, 256, n);
        // The body bytes cycle through 0x30 + i % 50, so a shifted copy would show in the
        // comparison.
        for (size_t i = 0; i < bodyBytes; ++i) b[260 + i] = static_cast<uint8_t>(0x30 + i % 50);
        for (size_t i = 0; i < 3; ++i) b[260 + bodyBytes + i] = 0xEE;  // content ignored
        return b;
    }
};

// A reply with no body is 263 bytes. With status 0, a real slot is a disabled camera, and slot -1
// is the refusal.
Reply Without(int32_t status, int32_t slot) {
    Reply r;
    r.status = status;
    r.slot = slot;
    r.n = 0;
    r.bodyBytes = 0;
    return r;
}

TEST(SettingsReplyGatherer, GathersSettingsFromPiecesOfAnySizeAndNothingMore) {
    std::vector<uint8_t> bytes = Reply{}.Bytes();
    const size_t whole = bytes.size();
    bytes.insert(bytes.end(), {1, 2, 3, 4});  // the start of whatever follows
    // Pieces of 259, 260 and 261 bytes cut just before, at and just after the head. 272 is the
    // head with the body, and the whole 275 is still taken, leaving the 4 appended bytes.
    for (size_t piece : {size_t{1}, size_t{259}, size_t{260}, size_t{261}, size_t{272}, bytes.size()}) {
        SCOPED_TRACE(piece);
        // The gatherer is given the slot asked for, and the reply's slot must match it.
        ReplyGatherer g(5);
        const auto [state, taken] = Feed(g, bytes, piece);
        EXPECT_EQ(state, State::Complete);
        EXPECT_EQ(taken, whole);
        EXPECT_TRUE(g.HasSettings());
        EXPECT_EQ(g.Slot(), 5);
        EXPECT_EQ(g.Settings(), std::vector<uint8_t>(bytes.begin() + 260, bytes.begin() + 272));
    }
}

TEST(SettingsReplyGatherer, DisabledCameraAndRefusedLogin) {
    ReplyGatherer disabled(5);
    const std::vector<uint8_t> none = Without(0, 5).Bytes();
    // 263 is the head plus the 3 trailing bytes, fed one byte at a time.
    EXPECT_EQ(Feed(disabled, none, 1), std::make_pair(State::Complete, size_t{263}));
    EXPECT_FALSE(disabled.HasSettings());
    EXPECT_TRUE(disabled.Settings().empty());

    ReplyGatherer refused(5);
    // Slot -1 with status 0 gives Refused rather than Bad.
    EXPECT_EQ(Feed(refused, Without(0, -1).Bytes(), 300).first, State::Refused);
}

TEST(SettingsReplyGatherer, TheLargestReplyTheBufferHoldsIsTaken) {
    Reply big;
    big.n = 102400 - 263;
    big.bodyBytes = static_cast<size_t>(big.n);
    ReplyGatherer g(5);
    EXPECT_EQ(Feed(g, big.Bytes(), 4096).first, State::Complete);
    EXPECT_EQ(g.Settings().size(), static_cast<size_t>(big.n));
}

TEST(SettingsReplyGatherer, RefusesDamagedHeadsBeforeTheirBody) {
    struct Case {
        const char* what;
        Reply reply;
        int32_t asked;
    };
    auto with = [](auto change) {
        Reply r;
        change(r);
        return r;
    };
    // Together these cases set the head's rules. The slot must be the one asked and no more than
    // 15. -1 is the only negative slot allowed, and only as a refusal without settings. The status
    // is 0 or 1. N may not be negative or past the buffer. Status 1 needs settings and status 0
    // must have none.
    const Case cases[] = {
        {"another slot than asked", with([](Reply& r) { r.slot = 6; }), 5},
        {"a slot past 15, even when asked", with([](Reply& r) { r.slot = 16; }), 16},
        {"a negative slot other than the refusal", with([](Reply& r) { r.slot = -2; }), -2},
        {"status neither 0 nor 1", with([](Reply& r) { r.status = 2; }), 5},
        {"negative N", with([](Reply& r) { r.n = -1; }), 5},
        {"N one past the buffer", with([](Reply& r) { r.n = 102400 - 262; }), 5},
        {"N huge", with([](Reply& r) { r.n = 0x7FFFFFF0; }), 5},
        {"settings with status 0", with([](Reply& r) { r.status = 0; }), 5},
        {"status 1 without settings", with([](Reply& r) { r.n = 0; r.bodyBytes = 0; }), 5},
        {"settings with a refusal", with([](Reply& r) { r.slot = -1; }), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyGatherer g(c.asked);
        // The head arrives in pieces of 64. The fifth piece carries only 4 head bytes, so taking
        // exactly 260 shows the gatherer stops inside a piece.
        const auto [state, taken] = Feed(g, c.reply.Bytes(), 64);
        EXPECT_EQ(state, State::Bad);
        EXPECT_EQ(taken, 260u) << "nothing past the head is taken from a bad reply";
        EXPECT_FALSE(g.Error().empty());
        EXPECT_TRUE(g.Settings().empty());
    }
}

// A reply that came whole (over the modem link) is read by the same checks, and must be one
// reply exactly.
TEST(SettingsReplyGatherer, AWholeReplyIsOneReplyAndNothingMore) {
    const std::vector<uint8_t> bytes = Reply{}.Bytes();
    // The last argument is where a reason for refusal is written. Here it is null, so none is
    // asked for.
    const std::optional<settings_protocol::SettingsReply> taken =
        settings_protocol::ReadWholeReply(bytes.data(), bytes.size(), 5, nullptr);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->hasSettings);
    EXPECT_EQ(taken->body, std::vector<uint8_t>(bytes.begin() + 260, bytes.begin() + 272));

    const std::vector<uint8_t> none = Without(0, 5).Bytes();
    const auto disabled = settings_protocol::ReadWholeReply(none.data(), none.size(), 5, nullptr);
    ASSERT_TRUE(disabled);
    EXPECT_FALSE(disabled->hasSettings);
    EXPECT_TRUE(disabled->body.empty());

    // A reply one byte longer or one byte shorter than its own count gives is refused.
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    Reply twoStatus;
    twoStatus.status = 2;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t asked;
    } refused[] = {
        {"a byte after the reply", longer, 5},
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 5},
        {"another slot", bytes, 4},
        {"status neither 0 nor 1", twoStatus.Bytes(), 5},
        {"nothing", {}, 5},
    };
    for (const auto& c : refused) {
        std::string why;
        // Each refusal must also fill in a reason.
        EXPECT_FALSE(settings_protocol::ReadWholeReply(c.bytes.data(), c.bytes.size(), c.asked, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

// The list as the server lays it out after the settings blob.
std::vector<uint8_t> DeviceList(int32_t count, const std::vector<std::string>& names) {
    std::vector<uint8_t> b(4, 0);
    Put32(b, 0, count);
    for (const std::string& name : names) {
        const size_t at = b.size();
        b.resize(at + 4 + name.size());
        Put32(b, at, static_cast<int32_t>(name.size()));
        std::copy(name.begin(), name.end(), b.begin() + static_cast<long>(at) + 4);
    }
    return b;
}

TEST(VoiceDeviceList, ReadsTheNamesThatEndExactlyWithTheReply) {
    // "stale" stands for an earlier result. Reading replaces it even when the list is empty.
    std::vector<std::string> names = {"stale"};
    const std::vector<uint8_t> none = DeviceList(0, {});
    EXPECT_TRUE(settings_protocol::ReadVoiceDevices(none.data(), none.size(), &names));
    EXPECT_TRUE(names.empty());

    // A name of 255 bytes is accepted, and 256 is refused in the next test.
    const std::vector<std::string> two = {"Line 1 voice", std::string(255, 'm')};
    const std::vector<uint8_t> list = DeviceList(2, two);
    EXPECT_TRUE(settings_protocol::ReadVoiceDevices(list.data(), list.size(), &names));
    EXPECT_EQ(names, two);
}

TEST(VoiceDeviceList, RefusesCountsAndNamesTheBytesDoNotHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longLength = DeviceList(1, {"abc"});
    // Offset 4 holds the first name's length. It is raised to 4 while only 3 bytes follow.
    Put32(longLength, 4, 4);  // one byte more than there is
    std::vector<uint8_t> trailing = DeviceList(1, {"abc"});
    trailing.push_back(0);
    const Case cases[] = {
        {"no count", {}},
        {"count cut short", {1, 0}},
        {"negative count", DeviceList(-1, {})},
        {"count past the names", DeviceList(2, {"abc"})},
        {"huge count", DeviceList(0x7FFFFFFF, {"abc"})},
        {"name longer than the bytes", longLength},
        {"name longer than a name", DeviceList(1, {std::string(256, 'm')})},
        {"name holding a NUL", DeviceList(1, {std::string("ab\0c", 4)})},
        {"bytes after the last name", trailing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names = {"stale"};
        EXPECT_FALSE(settings_protocol::ReadVoiceDevices(c.bytes.data(), c.bytes.size(), &names));
        // A refused list leaves `names` empty rather than holding part of the list or the stale
        // entry.
        EXPECT_TRUE(names.empty());
    }
}

TEST(SettingsRequestBuilder, GetAndSetAsTheServerReadsThem) {
    // A get of 0 bytes of settings is 260 + 3 = 263 bytes. The set with a 3-byte blob is 266.
    const std::vector<uint8_t> get = settings_protocol::BuildRequest(0, "admin", std::string(40, 'p'), 15);
    ASSERT_EQ(get.size(), 263u);
    const std::vector<uint8_t> blob = {9, 8, 7};
    const std::vector<uint8_t> set = settings_protocol::BuildRequest(1, "admin", "pw", 3, blob);
    ASSERT_EQ(set.size(), 266u);
    for (const auto* request : {&get, &set}) {
        settings_protocol::SettingsGatherer server;
        size_t at = 0;
        auto state = settings_protocol::SettingsGatherer::State::NeedMore;
        // The loop feeds at most Wanted() bytes at a time, as the server reads, and stops on any
        // state other than NeedMore.
        while (state == settings_protocol::SettingsGatherer::State::NeedMore && at < request->size()) {
            const size_t n = std::min(server.Wanted(), request->size() - at);
            state = server.Add(request->data() + at, n);
            at += n;
        }
        EXPECT_EQ(state, settings_protocol::SettingsGatherer::State::Complete);
        EXPECT_EQ(at, request->size());
        EXPECT_EQ(server.Head().name, "admin");
        EXPECT_EQ(server.Head().IsSet(), request == &set);
    }
    // The 40-character password is cut so that byte 40 + 31 of the request holds 0.
    EXPECT_EQ(get[40 + 31], 0) << "the password is cut to leave room for its NUL";
    // Byte 252 holds the low byte of the slot and byte 256 the low byte of N: 0 for the get and 3
    // for the set, whose blob starts at 260.
    EXPECT_EQ(get[252], 15);
    EXPECT_EQ(get[256], 0);
    EXPECT_EQ(set[256], 3);
    EXPECT_EQ(std::vector<uint8_t>(set.begin() + 260, set.begin() + 263), blob);
}

}  // namespace settings_reply_test
