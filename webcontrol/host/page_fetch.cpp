/*
 * Fetches the viewer page over a plain socket, and after each 401 that carries a Basic challenge
 * it asks for a name and password and tries again. FetchViewerPage first checks the address. It
 * builds each request with BuildPageRequest and hands the blocking exchange to Talk through
 * OffThisThread, so the caller's event loop keeps running. It then reads the bytes with
 * ParsePageReply. Requests and passwords are overwritten in memory once they have been used, and
 * every failure ends the fetch with a problem text for the user.
 */
#include "webcontrol/host/page_fetch.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>

#include <cstring>
#include <thread>

#include "platform/net/blocking_socket.h"
#include "webcontrol/host/page_reply.h"
#include "webcontrol/host/viewer_page.h"

namespace okarin {

namespace {

constexpr uint32_t kConnectMs = 5000;
constexpr uint32_t kReplyMs = 10000;
// Counts requests for credentials, not requests sent: with the first plain request, at most four
// go out in all.
constexpr int kCredentialTries = 3;

struct Exchange {
    bool ok = false;
    std::string problem;
    std::string bytes;
};

// One request and everything the server sends until it closes, bounded.
Exchange Talk(const std::string& server, int port, const std::string& request) {
    Exchange e;
    plat::BlockingSocket socket;
    if (socket.Connect(server, port, kConnectMs) != plat::BlockingSocket::Result::Ok) {
        e.problem = "cannot connect to " + server + " port " + std::to_string(port) + ": " + socket.LastError();
        return e;
    }
    if (socket.SendAll(request.data(), request.size(), kReplyMs) != plat::BlockingSocket::Result::Ok) {
        e.problem = "the server did not take the request: " + socket.LastError();
        return e;
    }
    // Head, page and the longest blank-line separator fit under this. Any reply longer than it
    // could not pass ParsePageReply's limits, so reading stops early instead of collecting more.
    constexpr size_t kMaxBytes = kMaxReplyHeadBytes + kMaxViewerPageBytes + 4;
    char buffer[4096];
    while (true) {
        size_t got = 0;
        const plat::BlockingSocket::Result r = socket.Receive(buffer, sizeof buffer, &got, kReplyMs);
        // The request is HTTP/1.0, so the server marks the end of its answer by closing; a close
        // is the normal end here, not an error.
        if (r == plat::BlockingSocket::Result::Closed) break;
        if (r != plat::BlockingSocket::Result::Ok) {
            e.problem = "the server's answer did not come: " + socket.LastError();
            return e;
        }
        e.bytes.append(buffer, got);
        if (e.bytes.size() > kMaxBytes) {
            e.problem = "the server's answer is too large";
            return e;
        }
    }
    e.ok = true;
    return e;
}

// Runs `work` on a thread of its own; the calling thread handles its events meanwhile.
Exchange OffThisThread(std::function<Exchange()> work) {
    Exchange result;
    QEventLoop loop;
    // Captures result and loop by reference; the join below keeps both alive until the thread has
    // finished writing result.
    std::thread worker([&] {
        result = work();
        // Queued, so quit runs on the loop's own thread. If the work ends before exec starts, the
        // posted quit waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return result;
}

}  // namespace

FetchOutcome FetchViewerPage(const std::string& server, int port, const AskCredentials& ask) {
    FetchOutcome out;
    if (!IsHostNameOrAddress(server)) {
        out.problem = "the server's address is not a host name or an IP address";
        return out;
    }
    std::optional<Credentials> credentials;
    // Trace: attempt 0 is plain and gets a 401, so ask(server, false) is called. Attempts 1 to 3
    // send credentials, asking again after the 401s of attempts 1 and 2. The 401 of attempt 3
    // breaks to the refusal below.
    for (int attempt = 0; attempt <= kCredentialTries; ++attempt) {
        std::string request = credentials ? BuildPageRequest(server, credentials->user, credentials->password, true)
                                          : BuildPageRequest(server, {}, {}, false);
        // The password is wiped once it sits inside the request; a later attempt asks for a fresh
        // pair anyway.
        if (credentials) std::memset(credentials->password.data(), 0, credentials->password.size());
        // The lambda refers to request, so it stays whole until OffThisThread returns, and only
        // then is it wiped.
        const Exchange e = OffThisThread([&] { return Talk(server, port, request); });
        std::memset(request.data(), 0, request.size());
        if (!e.ok) {
            out.problem = e.problem;
            return out;
        }
        const std::optional<PageReply> reply = ParsePageReply(e.bytes);
        if (!reply) {
            out.problem = "the server's answer cannot be read";
            return out;
        }
        if (reply->status == 200) {
            out.ok = true;
            out.page = reply->body;
            return out;
        }
        // Only a 401 with a Basic challenge leads to asking; any other status, redirects included,
        // ends the fetch.
        if (reply->status != 401 || !reply->asksBasic) {
            out.problem = "the server answered " + std::to_string(reply->status);
            return out;
        }
        // Without an ask callback, the first 401 counts as refusal and falls through to the
        // message below.
        if (attempt == kCredentialTries || !ask) break;
        // again is false only for the first prompt, so the caller can tell a first request from a
        // retry after a refused pair.
        credentials = ask(server, attempt > 0);
        if (!credentials) {
            out.problem = "no name and password given";
            return out;
        }
    }
    out.problem = "the server refused the name and password";
    return out;
}

}  // namespace okarin
