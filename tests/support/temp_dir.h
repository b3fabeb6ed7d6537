#pragma once
// A folder for one test, removed with everything in it when the object goes.
#include <string>
#include <vector>

namespace kova_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Names of the entries of a folder, those starting with a dot left out; empty when it
// cannot be read.
std::vector<std::string> FilesIn(const std::string& folder);
// Writes bytes to a file, replacing it; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace kova_test
