#pragma once
// The viewer's list of servers in its profile: "ServerNumber" entries, each in section
// "ServerGroup\Server<i>" with "Label", "IPAddr", "Username" and "Password". Passwords are
// stored protected; a value an older version stored in the clear is still read.
#include <string>
#include <vector>

namespace plat {
class Profile;
}

namespace okarin {

struct ServerEntry {
    std::string label;
    std::string address;
    std::string userName;
    std::string password;
    // The password as stored, kept while `password` could not be turned back from it, so
    // saving the list again does not lose it.
    std::string storedPassword;
    bool passwordReadable = true;
};

class ServerBook {
public:
    // An edited profile cannot make the viewer read an endless list.
    static constexpr int kMaxEntries = 1000;

    static std::vector<ServerEntry> Load(const plat::Profile& profile);
    // Writes every entry in order and the count, and removes the sections of entries beyond
    // it, so no password of a deleted server stays on disk. False when a write failed.
    static bool Save(plat::Profile& profile, const std::vector<ServerEntry>& entries);
    static std::string SectionName(int index);
};

}  // namespace okarin
