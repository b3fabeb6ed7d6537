#pragma once
// The addresses that hold a logged-in video session with the remote-view right. The command
// and audio servers let only these addresses in. An address stays listed while any of its
// sessions lasts. Any thread.
#include <map>
#include <mutex>
#include <string>

class CViewerPeers {
public:
    void Add(const std::string& address);
    // Undoes one Add.
    void Remove(const std::string& address);
    bool Contains(const std::string& address) const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::map<std::string, int> sessions_;
};
