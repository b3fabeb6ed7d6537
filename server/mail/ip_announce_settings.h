#pragma once
// The IP announcement's six settings and their blob in the configuration file, and the form
// of an announcement mail. Plain values with no thread and no network: the core keeps the
// settings, the server's announcement service (ip_announce_service.h) takes a copy when it
// starts, and the monitoring client reads announcement mails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class BlobReader;

struct IpAnnounceSettings {
    static constexpr size_t kMaxString = 255;

    std::string mailboxServer;
    std::string smtpServer;
    std::string address;
    std::string mailboxUser;
    std::string mailboxPassword;  // in clear
    int interval = 60;            // seconds

    // The stored form of the password as read, and whether it could be turned back: an
    // unchanged password is written back in the form it was read in.
    std::string passwordStored;
    bool passwordLost = false;

    // What the setup page entered: a changed password drops the stored form it was read in.
    void Change(const std::string& newMailboxServer, const std::string& newSmtpServer, const std::string& newAddress,
                const std::string& newMailboxUser, const std::string& newMailboxPassword, int newInterval);
};

// Parses the blob into `out` without changing anything else; false when it cannot be parsed
// (a string over 255 bytes, or the data ends first).
bool ParseIpAnnounceSettings(BlobReader& in, IpAnnounceSettings& out);

// Bytes written; 0 when they do not fit or the password cannot be protected.
int SaveIpAnnounceSettings(const IpAnnounceSettings& s, uint8_t* data, size_t capacity);

// A mail is an announcement when its subject begins with these 28 characters.
constexpr const char* kIpAnnouncePrefix = "IP of Vorezoz Idoduz Changed";

// The address an announcement mail's body announces: its first line.
std::optional<std::string> AnnouncedAddress(const std::string& body);
