#pragma once
// The per-user profile of one program: named sections holding int, text and binary values,
// kept in one text file, <config>/<key>/profile.ini (<config> is ConfigRoot()).
//
// Names of sections and values compare without regard to ASCII case and keep the case they
// were first written with. The empty section name stands for values that lie directly in the
// program's key. Every write reads the file, changes it and replaces it atomically (temporary
// file, fsync, rename), so a crash leaves the old or the new profile and several objects or
// processes over one key see each other's writes (see SetWriteBehind for programs that must
// not wait for the disk). A write waits at most two seconds for another process's lock on the
// profile and then fails as a failed disk write does. A file is parsed once and kept while it
// stays the same (same inode, size and times). Safe to use from several threads.
//
// File format, one item a line: "[section]" starts a section; "name=int:123",
// "name=str:text" and "name=bin:0a1b" are values. In names and texts every control byte,
// '\', '=', '[', ']' and a space at either end is written as \xHH, so no value can make a
// line, a section or a value of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Profile {
public:
    // A larger profile file (or one that is not a regular file) is refused: reads give the
    // defaults, writes fail, the file is left as it is and one line is logged.
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

    // `key` is one folder name (not empty, no '/', not "." or ".."); a bad key throws
    // std::invalid_argument, since keys are the programs' own constants.
    explicit Profile(std::string_view key);
    // The same under another root folder (absolute) in place of ConfigRoot(): stores that are
    // not a program's profile, such as the class registrations, keep their own root.
    Profile(std::string_view key, const std::string& root);

    int GetInt(std::string_view section, std::string_view name, int defaultValue) const;
    std::string GetString(std::string_view section, std::string_view name,
                          std::string_view defaultValue = {}) const;
    // Empty optional when the value is missing or not binary.
    std::optional<std::vector<uint8_t>> GetBinary(std::string_view section,
                                                  std::string_view name) const;

    // False when the profile could not be written; then the file is as it was.
    bool WriteInt(std::string_view section, std::string_view name, int value);
    bool WriteString(std::string_view section, std::string_view name, std::string_view value);
    bool WriteBinary(std::string_view section, std::string_view name, const void* data,
                     size_t size);
    // Removing what is not there succeeds.
    bool DeleteValue(std::string_view section, std::string_view name);
    bool DeleteSection(std::string_view section);
    // Names of the sections in file order, as first written (the key itself left out).
    std::vector<std::string> SectionNames() const;

    const std::string& path() const { return path_; }
    // The folder of the key, which holds the profile and its lock.
    const std::string& folder() const { return folder_; }
    // Why the profile cannot be used (it cannot be read, or it is refused as above), for the
    // program to tell its user; empty when it can be read or is not there yet.
    std::string Problem() const;

    // Write-behind, for programs whose user-interface thread writes settings: a write changes
    // what this process reads at once and returns; one thread of the process puts the queued
    // changes into their files in order, merged into each file as it is then, so the writes of
    // other processes are kept. A profile that is refused outright (too large, unreadable)
    // still fails the write at once; a write that fails on the disk is logged once and tried
    // again every few seconds. Turning it off tries what is queued once more and logs what
    // still could not be written, which is then lost; a program turns it off before it ends.
    static void SetWriteBehind(bool on);
    // Waits until every queued write has been tried once more; false when some changes are
    // still not in their files. True at once when write-behind is off.
    static bool Flush();

    // $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config (the passwd home
    // when HOME is unset).
    static std::string ConfigRoot();

private:
    std::string folder_;
    std::string path_;
};

}  // namespace plat
