#include "server/net/viewer_peers.h"

void CViewerPeers::Add(const std::string& address) {
    std::lock_guard<std::mutex> hold(lock_);
    ++sessions_[address];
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
