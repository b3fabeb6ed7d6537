#include "server/channels/recording_catalogue.h"

#include <algorithm>

#include "platform/base/files.h"
#include "platform/base/folders.h"

void CRecordingCatalogue::AddFolder(const std::string& folder) {
    if (folder.empty()) return;
    // The folder is read without the lock; only the list is shared.
    std::vector<std::string> names = plat::ListFilesByExtension(folder, kExtension);
    std::lock_guard<std::mutex> l(lock_);
    for (const std::string& name : names) {
        std::string path = plat::JoinPath(folder, name);
        if (std::find(entries_.begin(), entries_.end(), path) == entries_.end()) entries_.push_back(std::move(path));
    }
}

std::vector<std::string> CRecordingCatalogue::Entries() const {
    std::lock_guard<std::mutex> l(lock_);
    return entries_;
}

size_t CRecordingCatalogue::Count() const {
    std::lock_guard<std::mutex> l(lock_);
    return entries_.size();
}

bool CRecordingCatalogue::GetEntry(size_t n, std::string& path) const {
    std::lock_guard<std::mutex> l(lock_);
    if (n >= entries_.size()) return false;
    path = entries_[n];
    return true;
}
