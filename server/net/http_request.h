#pragma once
// The web page server's request handling over bytes: the head reader (lines up to the empty
// line that ends the head, carriage returns dropped, at most 8 KB) and the answer to a whole
// head. No socket here.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace http_request {

inline constexpr size_t kMaxHeadBytes = 8192;

class HeadReader {
public:
    enum class State { NeedMore, Complete, TooLarge };

    // Takes bytes up to the end of the head; *used is how many were taken (the rest is a
    // body, which is ignored).
    State Add(const uint8_t* data, size_t size, size_t* used);
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    std::string line_;
    size_t total_ = 0;
    char previous_ = 0;
};

struct Context {
    // Decides a user name and password.
    std::function<bool(const std::string& name, const std::string& password)> login;
    // The address put into the page.
    std::string serverAddress;
    time_t now = 0;
};

// The whole answer to a request head, or an empty text when nothing is to be sent.
std::string Answer(const std::vector<std::string>& lines, const Context& context);
// The answer to a request that cannot be read (a head over the bound).
std::string BadRequest();

// The page that places the viewer control, for server address `address` (any byte that
// has no place in a host name or an address is escaped).
std::string Page(const std::string& address);

// Standard base64 (padding optional); a text with a byte outside the alphabet gives nothing.
std::string DecodeBase64(const std::string& text);

}  // namespace http_request
