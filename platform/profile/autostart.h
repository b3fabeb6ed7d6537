#pragma once
// Starting a program with the user's session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop), the desktop's counterpart of a "Run" value.
#include <string>

namespace plat {

// Folder of the user's autostart entries.
std::string AutostartFolder();
// Path of the entry `name` (a plain name, no slash).
std::string AutostartEntryPath(const std::string& name);

// Writes the entry `name` that starts `program` (absolute path) with the session; false
// (nothing written) when the name or path is not acceptable or the file cannot be written.
bool WriteAutostartEntry(const std::string& name, const std::string& program);
// Removes the entry; removing one that is not there succeeds.
bool RemoveAutostartEntry(const std::string& name);

// `program` as one quoted argument of an Exec line (quoting, then the value escapes).
std::string DesktopExecArgument(const std::string& program);

}  // namespace plat
