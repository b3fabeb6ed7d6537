// The recording list of TCP 81 as a client reads it, over replies laid out from the wire
// layout: an int32 L + 4, then L bytes of names each followed by a line feed; and the
// command bytes a client sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/protocol/catalogue_protocol.h"
#include "tests/protocol/wire_bytes.h"

namespace {

using command_protocol::CatalogueGatherer;
using CatalogueState = CatalogueGatherer::State;
using Names = std::vector<std::string>;

// The count includes its own 4 bytes. For example, "A\n" gives a count of 6 and 6 bytes. A
// negative `count` means that default.
std::vector<uint8_t> Catalogue(const std::string& text, int32_t count = -1) {
    std::vector<uint8_t> b(4 + text.size());
    Put32(b, 0, count >= 0 ? count : static_cast<int32_t>(4 + text.size()));
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
}

TEST(CatalogueGatherer, SplitsTheNamesOfAWholeReply) {
    const struct {
        const char* what;
        std::string text;
        Names names;
    } cases[] = {
        {"empty list", "", {}},
        {"each name with its line feed", "Gate 1\nDoor\n", {"Gate 1", "Door"}},
        {"a last name without its line feed is cut short", "Gate 1\nDo", {"Gate 1"}},
        {"one name without a line feed", "Gate", {}},
        {"an empty line keeps the places after it", "A\n\nC\n", {"A", "", "C"}},
        {"the text ends at a NUL", std::string("A\nB\n\0C\n", 7), {"A", "B"}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Catalogue(c.text);
        for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, bytes.size()}) {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << piece);
            CatalogueGatherer g;
            const auto [state, taken] = Feed(g, bytes, piece);
            EXPECT_EQ(state, CatalogueState::Complete);
            EXPECT_EQ(taken, bytes.size());
            EXPECT_EQ(g.Names(), c.names);
        }
    }
}

TEST(CatalogueGatherer, TakesNothingPastTheCountAndNothingOfABadOne) {
    std::vector<uint8_t> two = Catalogue("A\n");
    // The extra byte stands for whatever follows the reply. `used` must stop one short of it.
    two.push_back('x');
    CatalogueGatherer g;
    size_t used = 0;
    EXPECT_EQ(g.Add(two.data(), two.size(), &used), CatalogueState::Complete);
    EXPECT_EQ(used, two.size() - 1);

    // A count below 4 can't even cover itself, and 8193 is one past the bound of 8192. Each is
    // refused after its 4 bytes.
    for (int32_t count : {-1, 0, 3, 8193, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bad = Catalogue(std::string(20, 'a'));
        Put32(bad, 0, count);
        CatalogueGatherer b;
        EXPECT_EQ(Feed(b, bad, 3), std::make_pair(CatalogueState::Bad, size_t{4}));
        EXPECT_TRUE(b.Names().empty());
    }
}

TEST(CatalogueGatherer, ReadsTheLargestListTheServerWrites) {
    Names names;
    for (int i = 0; i < 2000; ++i) names.push_back("camera " + std::to_string(i));
    // BuildCatalogue returns the bytes it wrote. The 2000 names may not all fit, so the names read
    // must be a leading part of the list, in order.
    std::vector<uint8_t> reply(command_protocol::kMaxReplyBytes);
    reply.resize(command_protocol::BuildCatalogue(names, reply.data()));
    CatalogueGatherer g;
    EXPECT_EQ(Feed(g, reply, 1000).first, CatalogueState::Complete);
    const Names read = g.Names();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read, Names(names.begin(), names.begin() + static_cast<long>(read.size())));

    // 8188 bytes of text plus the 4-byte count make a count of 8192, which is accepted.
    const std::vector<uint8_t> full = Catalogue(std::string(8188, 'n'));
    CatalogueGatherer f;
    EXPECT_EQ(Feed(f, full, 4096).first, CatalogueState::Complete) << "8,192 bytes, the bound itself";
}

TEST(CommandEncoding, EveryByteTheServerActsOnComesBackFromItsCommand) {
    using namespace command_protocol;
    // Every byte is decoded. Encode must give back that same byte for each command acted on, and
    // -1 for the ignored ones.
    for (int byte = 0; byte < 256; ++byte) {
        const Command command = Decode(static_cast<uint8_t>(byte));
        SCOPED_TRACE(byte);
        EXPECT_EQ(Encode(command), command.action == Action::Ignore ? -1 : byte);
    }
    // Commands that no byte decodes to have no encoding.
    EXPECT_EQ(Encode({Action::Step, 3}), -1) << "no byte steps 3 frames";
    EXPECT_EQ(Encode({Action::Play, 40}), -1);
    EXPECT_EQ(Encode({Action::Catalogue, 0}), kCatalogueRequest);
}

}  // namespace
