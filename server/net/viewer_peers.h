#pragma once
// The addresses that hold a logged-in video session with the remote-view right. The command
// and audio servers let only these addresses in. An address stays listed while any of its
// sessions lasts. The server counts each account's logged-in sessions in one too. Any thread.
#include <map>
#include <mutex>
#include <string>

class CViewerPeers {
public:
    void Add(const std::string& address);
    // Adds unless `address` is counted `most` times already; true when added.
    bool AddWithin(const std::string& address, int most);
    // Undoes one Add.
    void Remove(const std::string& address);
    bool Contains(const std::string& address) const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::map<std::string, int> sessions_;
};
