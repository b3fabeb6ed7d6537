#pragma once
// The simple mail of the address announcements: sender, subject, body, date and a list of
// (address, name) recipients. The SMTP login client builds its header when it sends it; the
// POP3 client fills one from a retrieved mail and reads its header fields back.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSimpleMailMessage {
public:
    // Preset: dated now, from the default sender, a subject that no announcement has, and
    // this computer's address as the body.
    CSimpleMailMessage();

    // The sender a new message starts with (process-wide; "dvr@localhost" until set).
    static void SetDefaultSender(const std::string& address);
    static std::string DefaultSender();

    // Appends a pair; returns 1.
    int AddRecipient(const std::string& address, const std::string& name) {
        recipients_.emplace_back(address, name);
        return 1;
    }
    // 0 when `index` is outside the list.
    int GetRecipient(int index, std::string& address, std::string& name) const {
        if (index < 0 || index >= GetRecipientCount()) return 0;
        address = recipients_[index].first;
        name = recipients_[index].second;
        return 1;
    }
    int GetRecipientCount() const { return static_cast<int>(recipients_.size()); }

    // Appends the recipients of a ";"-separated list: "address" or "name<address>". False,
    // keeping the pairs before it, at a piece with "<" but no ">" after it.
    bool ParseRecipients(const std::string& text);
    // Sets sender, recipients, date and subject from the header. Field names are matched
    // without regard to case, on any line including the first, and folded values are
    // joined. From, To, Date and Subject are needed in that order: it stops with 0 at the
    // first that is missing, leaving the later ones as they were. Cc is optional. The date
    // becomes the time of reading. 1 when all four were found.
    int ParseHeader();
    // Undoes the doubling of lone periods in the body: a first line "..", and every later
    // line "..", become ".".
    void UnstuffBody();

    std::string header;
    std::string sender;
    std::string subject;
    std::string body;
    int64_t date = 0;  // seconds since 1970

private:
    std::vector<std::pair<std::string, std::string>> recipients_;
};
