#pragma once
// The simple mail of the address announcements: sender, subject, body, date and a list of
// (address, name) recipients. The SMTP login client builds its header when it sends it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSimpleMailMessage {
public:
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

    std::string header;
    std::string sender;
    std::string subject;
    std::string body;
    int64_t date = 0;  // seconds since 1970

private:
    std::vector<std::pair<std::string, std::string>> recipients_;
};
