#pragma once
// The recording server's answer to the host's page request, read from the bytes received
// until the server closed the connection: the status code and the body. Lines may end with a
// line feed alone (the server's own form) or with a carriage return and line feed.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace okarin {

// The head the host reads at most; the body is bounded by the page limit.
constexpr size_t kMaxReplyHeadBytes = 8 * 1024;

struct PageReply {
    int status = 0;
    bool asksBasic = false;  // a 401 with a Basic challenge
    std::string body;
};

// Nothing when the bytes are not an HTTP reply, its head has no end or is too long, or the
// body is larger than a viewer page may be.
std::optional<PageReply> ParsePageReply(std::string_view bytes);

// The request the host sends: GET / with Basic credentials when given ("" for none). The
// user name and password are put together only here, in memory.
std::string BuildPageRequest(const std::string& host, const std::string& user, const std::string& password,
                             bool withCredentials);

}  // namespace okarin
