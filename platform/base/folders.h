#pragma once
// Where the programs find their own files and write theirs.
#include <string>

namespace plat {

// The running program's own file (/proc/self/exe resolved); empty when it cannot be told.
std::string ProgramFile();

// Folder of the running program, without a trailing slash; "." when it cannot be told.
std::string ProgramFolder();

// Folder of the program or shared library that contains `address` (a function or object
// of that module); the program folder when it cannot be told.
std::string ModuleFolder(const void* address);

// Folder for the files written "beside the program" (logs, the configuration file, the
// heartbeat): $KOVA_DATA_DIR when set and not empty, else the program folder.
std::string DataFolder();

// The folder part of `path`: "/" for a file in the root, "." when there is no slash.
std::string ParentFolder(const std::string& path);

// Creates `path` and its missing parents with mode 0700; true when it is a folder now.
bool MakePrivateFolders(const std::string& path);

// Makes the one folder `path` (mode 0700) when it is missing. True when it is then a folder,
// not a link, owned by this user and closed to everyone else: in a folder shared with other
// users (/tmp), a folder or link of that name planted by someone else is refused.
bool MakeOwnPrivateFolder(const std::string& path);

// `folder` + "/" + `name`, without doubling a slash.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace plat
