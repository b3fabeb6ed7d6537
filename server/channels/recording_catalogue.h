#pragma once
// The list of recordings that remote viewers choose from: full paths of the day files found in
// the recording folders, in the order found. Building it again only adds what is new, so an
// entry keeps its number for as long as the server runs.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class CRecordingCatalogue {
public:
    // Day file extension, matched in any case.
    static constexpr const char* kExtension = "QDR";

    // Adds every day file of `folder` not already listed (exact comparison of the path).
    void AddFolder(const std::string& folder);
    // Lists the day files of `folders` afresh: files gone since disappear, new ones appear.
    void Rebuild(const std::vector<std::string>& folders);

    std::vector<std::string> Entries() const;
    size_t Count() const;
    // Entry n; false when there is none.
    bool GetEntry(size_t n, std::string& path) const;

private:
    // Adds the day files of `folder` to `list` that it does not hold yet.
    static void AppendFolder(std::vector<std::string>& list, const std::string& folder);

    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};
