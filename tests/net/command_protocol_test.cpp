// The command bytes of TCP 81 and the catalogue reply's bound.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/little_endian.h"
#include "lib/protocol/command_protocol.h"

using namespace command_protocol;

// Each case pairs a byte with its decoded command; a default `{}` Command stands for a byte that
// decodes to no action.
TEST(CommandProtocolTest, EveryByteDecodesToItsRow) {
    struct Case {
        uint8_t byte;
        Command command;
    } cases[] = {
        {0, {Action::Play, 0}},     {39, {Action::Play, 39}},   {40, {}},
        {'1', {Action::Speed, 0}},  {'9', {Action::Speed, 8}},  {'0', {}},
        {'v', {Action::Port, 0}},   {'m', {Action::Port, 3}},   {'A', {Action::Direction, 0}},
        {'B', {Action::Direction, 1}}, {'C', {Action::Step, 0}}, {'D', {Action::Step, 1}},
        {'E', {Action::Step, 2}},   {'F', {Action::Step, 4}},   {'G', {Action::Step, 6}},
        {'H', {Action::Step, 8}},   {'T', {Action::Catalogue, 0}}, {'a', {Action::Ptz, 600}},
        {'d', {Action::Ptz, 601}},  {'w', {Action::Ptz, 603}},  {'x', {Action::Ptz, 604}},
        {'q', {Action::Ptz, 605}},  {'z', {Action::Ptz, 606}},  {'e', {Action::Ptz, 607}},
        {'c', {Action::Ptz, 608}},  {'r', {Action::Ptz, 609}},  {'f', {Action::Ptz, 610}},
        {'s', {Action::Ptz, 611}},  {'I', {}},                  {'t', {}},
        {0xFF, {}},
    };
    // Streaming `int(k.byte)` prints a failing byte as a number, because some bytes cannot be
    // printed.
    for (const Case& k : cases) EXPECT_EQ(Decode(k.byte), k.command) << int(k.byte);
}

TEST(CommandProtocolTest, TheCatalogueEndsAfterAWholeNameWithin8192Bytes) {
    std::vector<std::string> names;
    // Each name is 88 to 91 characters, or 89 to 92 with its newline, so 2000 of them far exceed
    // 8192 bytes and the list has to be cut.
    for (int i = 0; i < 2000; ++i) names.push_back("/srv/recordings/camera-" + std::to_string(i) + std::string(60, 'x') + ".QDR");
    // The 0xEE fill and the 16 spare bytes past `kMaxReplyBytes` make any write beyond the reply's
    // bound show up as a changed byte.
    std::vector<uint8_t> out(kMaxReplyBytes + 16, 0xEE);
    const size_t size = BuildCatalogue(names, out.data());
    EXPECT_LE(size, 8192u);
    // The little-endian count in the first four bytes equals the whole reply size, header
    // included.
    EXPECT_EQ(plat::LoadLe32(out.data()), size);
    EXPECT_EQ(out[size - 1], '\n');
    EXPECT_EQ(out[size], 0);  // the NUL after the text, inside the text area
    EXPECT_EQ(out[kMaxReplyBytes], 0xEE);
    const std::string text(out.begin() + 4, out.begin() + static_cast<long>(size));
    size_t lines = 0;
    // The walk moves from newline to newline, and each line must equal the next name in order, so
    // the output is a prefix of the input.
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
        EXPECT_EQ(text.substr(at, text.find('\n', at) - at), names[lines]);
    EXPECT_GT(lines, 50u);
    // The next name would not have fit.
    EXPECT_GT(size - 4 + names[lines].size() + 2, kTextBytes);

    // One name as long as the text area allows, and one a byte longer.
    EXPECT_EQ(BuildCatalogue({std::string(kTextBytes - 2, 'n')}, out.data()), kMaxReplyBytes - 1);
    // Since `kMaxReplyBytes` is `kTextBytes + 4`, a name of `kTextBytes - 1` plus its newline and
    // NUL takes one byte more than the text area, so nothing is listed and only the four header
    // bytes remain.
    EXPECT_EQ(BuildCatalogue({std::string(kTextBytes - 1, 'n')}, out.data()), 4u);
    // An empty list gives only the four header bytes.
    EXPECT_EQ(BuildCatalogue({}, out.data()), 4u);
}
