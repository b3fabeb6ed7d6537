/*
 * Registers a file type with the desktop for this user through two files. One is a
 * shared-mime-info XML package that maps *.ext, in lower and upper case, to the MIME type. The
 * other is a hidden desktop entry that opens that type with the program. RegisterFileAssociation
 * checks every field first, then WriteIfChanged writes each file only when its text differs, and
 * the cache tool runs only for the folder whose file was written. The result is kFailed if either
 * write failed, otherwise kWritten if either file changed, otherwise kUnchanged.
 */
#include "platform/profile/file_association.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/user_folders.h"
#include "platform/profile/autostart.h"

namespace plat {

namespace {

// Only letters, digits, '-', '_' and '.' pass, so the name stays one path component and needs no
// escaping in XML or in the entry.
bool FileNamePart(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
    return true;
}

// A MIME type is two plain names joined by one '/'.
bool PlainMimeType(const std::string& type) {
    // Only the first slash splits the type, so a second one lands in the subtype and fails
    // FileNamePart: "a/b/c" is refused.
    const size_t slash = type.find('/');
    return slash != std::string::npos && FileNamePart(type.substr(0, slash)) && FileNamePart(type.substr(slash + 1));
}

// Text fit for XML character data and for a desktop entry value: no markup, no line break.
bool PlainText(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == '"' || c == '\\') return false;
    return true;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// No escaping is done here, because RegisterFileAssociation has already checked each field that is
// placed in the text. For the extension "qdr" the globs are *.qdr and *.QDR.
std::string MimePackage(const FileAssociation& a) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      << "  <mime-type type=\"" << a.mimeType << "\">\n"
      << "    <comment>" << a.description << "</comment>\n"
      << "    <glob pattern=\"*." << Lower(a.extension) << "\"/>\n"
      << "    <glob pattern=\"*." << Upper(a.extension) << "\"/>\n"
      << "  </mime-type>\n"
      << "</mime-info>\n";
    return x.str();
}

// The %f after the quoted program hands the opened file to it as one argument, and NoDisplay keeps
// the entry out of menus.
std::string DesktopEntry(const FileAssociation& a) {
    return "[Desktop Entry]\nType=Application\nName=" + a.programName + "\nExec=" + DesktopExecArgument(a.program) +
           " %f\nMimeType=" + a.mimeType + ";\nTerminal=false\nNoDisplay=true\n";
}

// Writes `text` to `path` unless it already holds exactly that.
AssociationWrite WriteIfChanged(const std::string& path, const std::string& text) {
    // A missing or unreadable file counts as changed, so it is written.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return AssociationWrite::kUnchanged;
    }
    if (!MakePrivateFolders(ParentFolder(path))) return AssociationWrite::kFailed;
    return WriteFileAtomically(path, text) ? AssociationWrite::kWritten : AssociationWrite::kFailed;
}

// The tool's result is ignored, because the files are already in place.
void RunIfInstalled(const char* tool, const std::string& folder) {
    const std::string path = FindProgram(tool);
    if (!path.empty()) RunProgram(path, {tool, folder});
}

}  // namespace

std::string MimePackagePath(const FileAssociation& a) {
    return JoinPath(JoinPath(UserDataFolder(), "mime/packages"), a.entryName + ".xml");
}

std::string DesktopEntryPath(const FileAssociation& a) {
    return JoinPath(JoinPath(UserDataFolder(), "applications"), a.entryName + ".desktop");
}

AssociationWrite RegisterFileAssociation(const FileAssociation& a) {
    if (UserDataFolder().empty() || !FileNamePart(a.entryName) || !FileNamePart(a.extension) || !PlainMimeType(a.mimeType) ||
        !PlainText(a.description) || !PlainText(a.programName) || a.program.empty() || a.program[0] != '/' ||
        a.program.find_first_of("\n\r") != std::string::npos)
        return AssociationWrite::kFailed;
    const AssociationWrite mime = WriteIfChanged(MimePackagePath(a), MimePackage(a));
    const AssociationWrite entry = WriteIfChanged(DesktopEntryPath(a), DesktopEntry(a));
    // Each cache is refreshed only when its own file was written, even if the other write failed.
    if (mime == AssociationWrite::kWritten) RunIfInstalled("update-mime-database", JoinPath(UserDataFolder(), "mime"));
    if (entry == AssociationWrite::kWritten)
        RunIfInstalled("update-desktop-database", JoinPath(UserDataFolder(), "applications"));
    if (mime == AssociationWrite::kFailed || entry == AssociationWrite::kFailed) return AssociationWrite::kFailed;
    if (mime == AssociationWrite::kWritten || entry == AssociationWrite::kWritten) return AssociationWrite::kWritten;
    return AssociationWrite::kUnchanged;
}

}  // namespace plat
