/*
 * Creates and removes the entry that starts a program with the user's session: a desktop entry
 * named <name>.desktop in the autostart folder under the profile's config root.
 * WriteAutostartEntry checks the name and program path, creates the folder privately and replaces
 * the file atomically. RemoveAutostartEntry deletes the file. The Exec quoting lives in
 * DesktopExecArgument, which the file association code uses too.
 */
#include "platform/profile/autostart.h"

#include <cerrno>
#include <cstdio>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/profile/profile.h"

namespace plat {

namespace {

// Refuses a name that would leave the folder (a slash, "." or "..") or break the entry's Name=
// line (a line break).
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\n\r") == std::string::npos;
}

}  // namespace

std::string AutostartFolder() { return JoinPath(Profile::ConfigRoot(), "autostart"); }

std::string AutostartEntryPath(const std::string& name) { return JoinPath(AutostartFolder(), name + ".desktop"); }

std::string DesktopExecArgument(const std::string& program) {
    // Inside a quoted argument ", `, $ and \ take a backslash; the value's own escape then
    // doubles every backslash, and % is the field-code escape.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    // Example: the program /x"y%z becomes "/x\"y%z" after quoting, then "/x\\"y%%z" once
    // backslashes and percent signs are doubled.
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

bool WriteAutostartEntry(const std::string& name, const std::string& program) {
    if (!PlainName(name) || program.empty() || program[0] != '/' ||
        program.find_first_of("\n\r") != std::string::npos)
        return false;
    // Without a config root there is no place for the entry, so nothing is written.
    if (Profile::ConfigRoot().empty() || !MakePrivateFolders(AutostartFolder())) return false;
    std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + DesktopExecArgument(program) +
                       "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileAtomically(AutostartEntryPath(name), text);
}

bool RemoveAutostartEntry(const std::string& name) {
    if (!PlainName(name)) return false;
    return std::remove(AutostartEntryPath(name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace plat
