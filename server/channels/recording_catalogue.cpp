/*
 * Gathers day-file paths from folders into one list that is shared under a lock. Folders are
 * scanned into a local vector without the lock, and only the merge or swap into the shared list is
 * locked, so readers never wait on the disk.
 */
#include "server/channels/recording_catalogue.h"

#include <algorithm>

#include "platform/base/files.h"
#include "platform/base/folders.h"

void CRecordingCatalogue::AppendFolder(std::vector<std::string>& list, const std::string& folder) {
    if (folder.empty()) return;
    for (const std::string& name : plat::ListFilesByExtension(folder, kExtension)) {
        std::string path = plat::JoinPath(folder, name);
        // The linear search keeps each path once, in the order it was first found.
        if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
    }
}

void CRecordingCatalogue::AddFolder(const std::string& folder) {
    // The folder is read without the lock; only the list is shared.
    std::vector<std::string> found;
    AppendFolder(found, folder);
    std::lock_guard<std::mutex> l(lock_);
    for (std::string& path : found)
        if (std::find(entries_.begin(), entries_.end(), path) == entries_.end()) entries_.push_back(std::move(path));
}

void CRecordingCatalogue::Rebuild(const std::vector<std::string>& folders) {
    std::vector<std::string> fresh;
    for (const std::string& folder : folders) AppendFolder(fresh, folder);
    std::lock_guard<std::mutex> l(lock_);
    // The swap replaces the whole list at once, so a reader sees either the old list or the new
    // one.
    entries_.swap(fresh);
}

std::vector<std::string> CRecordingCatalogue::Entries() const {
    std::lock_guard<std::mutex> l(lock_);
    // Returns a copy, so callers can iterate it without holding the lock.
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
