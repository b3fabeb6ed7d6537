#pragma once
// Opening a kind of file with a program from the desktop's file manager: the user's own
// shared-mime-info package (a file name glob, in either case, names a MIME type) and a
// desktop entry of the program that opens that type, both under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Nothing outside it is written.
#include <string>

namespace plat {

struct FileAssociation {
    std::string mimeType;     // "application/x-..."
    std::string extension;    // without the dot, e.g. "qdr"
    std::string description;  // what the file manager calls the type
    std::string entryName;    // desktop entry and package file name, a plain name
    std::string programName;  // shown in the file manager's "Open with"
    std::string program;      // absolute path of the program
};

enum class AssociationWrite { kUnchanged, kWritten, kFailed };

// Writes the package and the desktop entry when either is missing or differs from what
// `association` gives (then the desktop's caches are told, when their tools are installed).
// kFailed, with nothing written, for a name, type or path that cannot be written safely.
AssociationWrite RegisterFileAssociation(const FileAssociation& association);

// Paths of the two files.
std::string MimePackagePath(const FileAssociation& association);
std::string DesktopEntryPath(const FileAssociation& association);

}  // namespace plat
