#pragma once
// Fetching the viewer page from a recording server's web port, as a browser does: a plain
// request first, and when the server answers 401 with a Basic challenge, the user's name and
// password (asked for each time, kept only in memory, sent only to that server). The network
// steps run on a worker thread while the calling user-interface thread keeps its events.
#include <functional>
#include <optional>
#include <string>

namespace okarin {

struct Credentials {
    std::string user;
    std::string password;
};

// Asked after each 401; nothing when the user gives up.
using AskCredentials = std::function<std::optional<Credentials>(const std::string& server, bool again)>;

struct FetchOutcome {
    bool ok = false;
    std::string page;
    std::string problem;
};

// `server` must be a host name or IPv4 address. At most three tries of credentials.
FetchOutcome FetchViewerPage(const std::string& server, int port, const AskCredentials& ask);

}  // namespace okarin
