#include "platform/ui/file_dialog.h"

#include <QtWidgets/QFileDialog>
#include <filesystem>

#include "platform/ui/message_box.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"

namespace plat {

std::string FilterToQt(const std::string& filter) {
    // Pairs of description and pattern list separated by '|', ended by "||".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        // Qt reads the patterns from the parentheses at the end; give it the real ones, in
        // place of any the description shows.
        std::string description = parts[i];
        size_t open = description.rfind('(');
        if (!description.empty() && description.back() == ')' && open != std::string::npos) {
            description.erase(open);
            while (!description.empty() && description.back() == ' ') description.pop_back();
        }
        out += description + " (" + patterns + ")";
    }
    return out;
}

namespace {

std::optional<std::string> AskOnce(Wnd* owner, const FileDialogOptions& o, const std::string& proposed) {
    // A modal of the owner as every other one: the owner knows it is open (no full screen
    // over it), and an owner that goes ends it first.
    QFileDialog* shown = nullptr;
    ModalRun run(owner, [&shown] {
        if (shown) shown->reject();
    });
    if (run.Cancelled()) return std::nullopt;
    ModalRequest request;
    request.kind = ModalKind::FileDialog;
    request.text = proposed;
    request.caption = o.save ? "Save As" : "Open";
    request.folder = o.initialFolder;
    request.style = o.save ? 1 : 0;
    if (auto reply = AskModalHook(request)) {
        if (run.Cancelled() || reply->result != IDOK || reply->path.empty()) return std::nullopt;
        return reply->path;
    }
    const QString start = QString::fromStdString(
        o.initialFolder.empty() ? proposed : (std::filesystem::path(o.initialFolder) / proposed).string());
    QFileDialog dialog(owner ? owner->ModalParentWidget() : nullptr, QString(), start, QString::fromStdString(FilterToQt(o.filter)));
    dialog.setAcceptMode(o.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(o.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwriting is asked by us, the same way with and without the hook.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (o.save && !proposed.empty()) dialog.selectFile(start);
    shown = &dialog;
    const int result = dialog.exec();
    shown = nullptr;
    if (run.Cancelled() || result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

}  // namespace

std::optional<std::string> RunFileDialog(Wnd* owner, const FileDialogOptions& o) {
    std::string proposed = o.defaultName;
    if (!proposed.empty() && !o.defaultExt.empty() && std::filesystem::path(proposed).extension().empty())
        proposed += "." + o.defaultExt;
    for (;;) {
        std::optional<std::string> path = AskOnce(owner, o, proposed);
        if (!path) return std::nullopt;
        if (!o.defaultExt.empty() && std::filesystem::path(*path).extension().empty()) *path += "." + o.defaultExt;
        if (!o.save || !o.overwritePrompt || !std::filesystem::exists(*path)) return path;
        std::string name = std::filesystem::path(*path).filename().string();
        int answer = MessageBox(owner, name + " already exists.\nDo you want to replace it?", "Confirm Save As",
                                MB_YESNO | MB_ICONWARNING);
        if (answer == IDYES) return path;
        proposed = name;
    }
}

}  // namespace plat
