#pragma once
// Open and save file dialogs. Filters are written as the programs write them:
// "BMP Files (*.bmp)|*.bmp||". A save dialog adds the default extension to a name without
// one and, when asked, asks before replacing an existing file (a "No" shows the dialog again).
#include <optional>
#include <string>

namespace plat {

class Wnd;

struct FileDialogOptions {
    bool save = true;
    std::string defaultName;
    std::string defaultExt;  // without the dot
    std::string filter;
    std::string initialFolder;
    bool overwritePrompt = true;
    bool hideReadOnly = true;
};

// The chosen path, or nothing when cancelled.
std::optional<std::string> RunFileDialog(Wnd* owner, const FileDialogOptions& options);

// "BMP Files (*.bmp)|*.bmp||" to Qt's "BMP Files (*.bmp)" list (for the layer and tests).
std::string FilterToQt(const std::string& filter);

}  // namespace plat
