#pragma once
// The client half of the TCP 81 recording list: the reply to "T" gathered from the reads of
// the command connection and split into names. The reply counts itself (an int32 L + 4,
// then L bytes of names, each followed by a line feed) and never exceeds 8,192 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/protocol/command_protocol.h"

namespace command_protocol {

class CatalogueGatherer {
public:
    enum class State { NeedMore, Complete, Bad };

    // Takes bytes of the reply from `data`; *used tells how many. Bad: the count is below 4
    // or past 8,192 bytes, so no reply can be read from this connection. Once not
    // NeedMore, the state stays and nothing more is taken.
    State Add(const uint8_t* data, size_t size, size_t* used);
    State state() const { return state_; }
    const std::string& Error() const { return error_; }

    // After Complete: the names in the server's order (an entry's place is the number that
    // plays it). The text ends at the first NUL; text after the last line feed is a name
    // cut short and is left out.
    std::vector<std::string> Names() const;

private:
    uint8_t bytes_[kMaxReplyBytes] = {};
    size_t have_ = 0;
    size_t total_ = 0;  // known once the count is there
    State state_ = State::NeedMore;
    std::string error_;
};

}  // namespace command_protocol
