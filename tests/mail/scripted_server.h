#pragma once
// A scripted mail server for the clients' failure tests: greets, then answers each command
// line with what `answer` gives ("" to close the connection); after an SMTP 354 it takes the
// data up to its end mark and answers the line "<data>". Every line it read is kept.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace mail_test {

class ScriptedServer {
public:
    using Answer = std::function<std::string(const std::string& line)>;
    ScriptedServer(std::string greeting, Answer answer)
        : greeting_(std::move(greeting)), answer_(std::move(answer)), listener_([this](int fd) { Serve(fd); }) {}

    int port() const { return listener_.port(); }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }
    std::string data() {
        std::lock_guard<std::mutex> hold(lock_);
        return data_;
    }

private:
    void Keep(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock_);
        lines_.push_back(line);
    }
    void Serve(int fd) {
        if (greeting_.empty() || !kova_test::WriteText(fd, greeting_)) return;
        std::string buffer;
        bool inData = false;
        for (;;) {
            const std::string end = inData ? "\r\n.\r\n" : "\r\n";
            size_t at;
            while ((at = buffer.find(end)) == std::string::npos) {
                const std::string more = kova_test::ReadSome(fd, 5000);
                if (more.empty()) return;
                buffer += more;
            }
            std::string line = buffer.substr(0, at);
            buffer.erase(0, at + end.size());
            if (inData) {
                std::lock_guard<std::mutex> hold(lock_);
                data_ = line + "\r\n";
                line = "<data>";
            }
            Keep(line);
            const std::string reply = answer_(line);
            if (reply.empty()) return;
            if (!kova_test::WriteText(fd, reply)) return;
            inData = reply.rfind("354", 0) == 0;
        }
    }

    std::string greeting_;
    Answer answer_;
    std::mutex lock_;
    std::vector<std::string> lines_;
    std::string data_;
    kova_test::LoopbackListener listener_;
};

// True when a line of `lines` begins with `prefix`.
inline bool Saw(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace mail_test
