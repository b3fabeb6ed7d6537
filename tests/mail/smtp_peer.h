#pragma once
// The mail tests' real peers: Debian's aiosmtpd on loopback, storing what it accepts, and
// Python's email package parsing a stored or composed mail (smtp_peer.py does both).
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace mail_test {

class SmtpPeer {
public:
    // A server on loopback, on `port` or else a free port; with a user name, mails only after
    // AUTH LOGIN. With a Maildir, every accepted mail is also delivered into it.
    explicit SmtpPeer(const std::string& user = {}, const std::string& password = {},
                      const std::string& maildir = {}, int port = 0);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return port_; }
    // The stored mails, in the order received, and their envelopes (sender, then the
    // recipients the server took, one a line).
    std::vector<std::string> Mails() const;
    std::vector<std::string> Envelopes() const;

private:
    kova_test::TempDir folder_;
    int pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

struct ParsedMail {
    std::map<std::string, std::string> fields;  // lower-case header names, "date-parsed", "defects"
    struct Part {
        std::string type, fileName, charset, bytes;
    };
    std::vector<Part> parts;  // leaf parts in order
};

// `text` with each CR LF as LF: a parser gives text parts with the line ends of its platform.
std::string Lf(std::string text);

// Parses `mail` (the bytes of one message) with Python's email package.
ParsedMail ParseMail(const std::string& mail);

}  // namespace mail_test
