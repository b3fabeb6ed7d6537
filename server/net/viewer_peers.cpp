/*
 * Counts sessions per address under one mutex. Add and a successful AddWithin raise the count, and
 * Remove lowers it and drops the address at zero, so Contains holds while any session lasts.
 */
#include "server/net/viewer_peers.h"

void CViewerPeers::Add(const std::string& address) {
    std::lock_guard<std::mutex> hold(lock_);
    ++sessions_[address];
}

bool CViewerPeers::AddWithin(const std::string& address, int most) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sessions_.find(address);
    const int now = it == sessions_.end() ? 0 : it->second;
    // Example: with most 2 and two sessions counted, the third is refused; a most of 0 refuses
    // every address.
    if (now >= most) return false;
    ++sessions_[address];
    return true;
}

void CViewerPeers::Remove(const std::string& address) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sessions_.find(address);
    if (it != sessions_.end() && --it->second <= 0) sessions_.erase(it);
}

bool CViewerPeers::Contains(const std::string& address) const {
    std::lock_guard<std::mutex> hold(lock_);
    return sessions_.count(address) != 0;
}

void CViewerPeers::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    sessions_.clear();
}
