/*
 * Runs the colour chooser and the folder browser. Each one first builds a ModalRequest and offers
 * it to AskModalHook. Only when no reply comes back does it open the Qt dialog, parented to the
 * owner's modal parent widget when there is an owner. Both leave the caller's value as it was
 * unless the user confirms.
 */
#include "platform/ui/common_dialogs.h"

#include <QtGui/QColor>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>

#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"

namespace plat {

bool ChooseColour(Wnd* owner, COLORREF& colour) {
    ModalRequest request;
    request.kind = ModalKind::ColourDialog;
    request.caption = "Color";
    if (auto reply = AskModalHook(request)) {
        if (reply->result != IDOK) return false;
        colour = reply->colour;
        return true;
    }
    // COLORREF keeps red in the low byte.
    QColor start(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    QColor chosen = QColorDialog::getColor(start, owner ? owner->ModalParentWidget() : nullptr);
    // getColor returns an invalid QColor when the user cancels, so colour keeps its starting
    // value.
    if (!chosen.isValid()) return false;
    colour = Rgb(chosen.red(), chosen.green(), chosen.blue());
    return true;
}

bool BrowseForFolder(Wnd* owner, const std::string& title, std::string& folder) {
    ModalRequest request;
    request.kind = ModalKind::FolderBrowser;
    request.caption = title;
    request.text = folder;
    if (auto reply = AskModalHook(request)) {
        // A confirmed reply with an empty path counts as a cancel, so folder is never set to an
        // empty string.
        if (reply->result != IDOK || reply->path.empty()) return false;
        folder = reply->path;
        return true;
    }
    QString chosen = QFileDialog::getExistingDirectory(owner ? owner->ModalParentWidget() : nullptr, QString::fromStdString(title),
                                                       QString::fromStdString(folder));
    // getExistingDirectory returns an empty string when the user cancels.
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}

}  // namespace plat
