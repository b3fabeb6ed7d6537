/*
 * Maps the one-byte commands of TCP 81 to actions and back, and writes the catalogue reply. Encode
 * searches Decode instead of keeping its own table, so any byte it returns decodes to the command
 * it was given.
 */
#include "lib/protocol/command_protocol.h"

#include <cstring>

#include "platform/base/little_endian.h"

namespace command_protocol {

Command Decode(uint8_t byte) {
    // Bytes 0 to 39 play catalogue entries. All of them lie below '1' (49), so they never clash
    // with the letter and digit cases.
    if (byte <= 39) return {Action::Play, byte};
    // '1' to '9' give speed indexes 0 to 8.
    if (byte >= '1' && byte <= '9') return {Action::Speed, byte - '1'};
    switch (byte) {
        case 'v': return {Action::Port, 0};
        case 'b': return {Action::Port, 1};
        case 'n': return {Action::Port, 2};
        case 'm': return {Action::Port, 3};
        case 'A': return {Action::Direction, 0};
        case 'B': return {Action::Direction, 1};
        case 'C': return {Action::Step, 0};
        case 'D': return {Action::Step, 1};
        case 'E': return {Action::Step, 2};
        // Step values 3, 5 and 7 have no byte, so Encode returns -1 for them.
        case 'F': return {Action::Step, 4};
        case 'G': return {Action::Step, 6};
        case 'H': return {Action::Step, 8};
        case 'T': return {Action::Catalogue, 0};
        case 'a': return {Action::Ptz, 600};
        case 'd': return {Action::Ptz, 601};
        case 'w': return {Action::Ptz, 603};
        case 'x': return {Action::Ptz, 604};
        case 'q': return {Action::Ptz, 605};
        case 'z': return {Action::Ptz, 606};
        case 'e': return {Action::Ptz, 607};
        case 'c': return {Action::Ptz, 608};
        case 'r': return {Action::Ptz, 609};
        case 'f': return {Action::Ptz, 610};
        case 's': return {Action::Ptz, 611};
        default: return {};
    }
}

int Encode(const Command& command) {
    if (command.action == Action::Ignore) return -1;
    // The search covers all 256 byte values and returns the first match. For example, {Speed, 0}
    // gives '1'.
    for (int byte = 0; byte < 256; ++byte)
        if (Decode(static_cast<uint8_t>(byte)) == command) return byte;
    return -1;
}

size_t BuildCatalogue(const std::vector<std::string>& names, uint8_t* out) {
    size_t length = 0;
    char* text = reinterpret_cast<char*>(out + 4);
    for (const std::string& name : names) {
        // The name, its line feed and the closing NUL must all fit.
        if (name.size() + 2 > kTextBytes - length) break;
        std::memcpy(text + length, name.data(), name.size());
        length += name.size();
        text[length++] = '\n';
    }
    // The NUL is written but not counted in L. For example, names "a" and "bc" give the text
    // "a\nbc\n", so L is 5 and 9 is stored and returned.
    text[length] = '\0';
    plat::StoreLe32(out, static_cast<uint32_t>(length + 4));
    return length + 4;
}

}  // namespace command_protocol
