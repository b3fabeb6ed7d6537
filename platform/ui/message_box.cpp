/*
 * Maps message box types onto QMessageBox and maps the pressed button back to an ID result. Show
 * first checks a ModalRun on the owner, then offers the request to the modal hook, and builds a
 * real box only when nothing answers. The icon nibble picks the icon and the button nibble picks a
 * list of buttons with their results; the first button is the default. A cancelled run, or a
 * result that matches none of the buttons, falls back to CancelResult.
 */
#include "platform/ui/message_box.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "platform/resources/resource_module.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"

namespace plat {
namespace {

// What Esc or the title bar's close gives, and what a box whose owner goes gives.
int CancelResult(uint32_t type) {
    // Example: MB_YESNO | MB_ICONQUESTION, which is 0x24, masks to 0x04 and gives IDNO;
    // MB_OKCANCEL gives IDCANCEL.
    return (type & 0x0F) == MB_YESNO ? IDNO : (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

int Show(Wnd* owner, uint32_t id, const std::string& text, std::string caption, uint32_t type) {
    if (caption.empty()) caption = kDefaultMessageBoxCaption;
    QMessageBox* shown = nullptr;
    ModalRun run(owner, [&shown] {
        // reject closes the running box and makes exec return.
        if (shown) shown->reject();
    });
    if (run.Cancelled()) return CancelResult(type);
    ModalRequest request;
    request.kind = ModalKind::MessageBox;
    request.id = id;
    request.text = text;
    request.caption = caption;
    request.style = type;
    // A hook's answer is used as it is, unless the owner's run ended in the meantime.
    if (auto reply = AskModalHook(request)) return run.Cancelled() ? CancelResult(type) : reply->result;

    QMessageBox box(owner ? owner->ModalParentWidget() : nullptr);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & 0xF0) {
        case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<B> buttons;
    switch (type & 0x0F) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        // Unknown button types fall back to a single OK button.
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    // The first button in the list becomes the default: OK, Abort, Yes or Retry.
    box.setDefaultButton(buttons.front().button);
    shown = &box;
    int chosen = box.exec();
    shown = nullptr;
    if (run.Cancelled()) return CancelResult(type);
    // exec's result is compared with each listed button; anything else ends in CancelResult.
    for (const B& b : buttons)
        if (chosen == b.button) return b.result;
    return CancelResult(type);
}

}  // namespace

int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, uint32_t type) {
    return Show(owner, 0, text, caption, type);
}

int MessageBoxById(Wnd* owner, uint32_t textId, uint32_t captionId, uint32_t type) {
    // A caption id of 0 gives an empty caption, which Show replaces with the default.
    return Show(owner, textId, LoadResString(textId), captionId ? LoadResString(captionId) : std::string(), type);
}

bool HasVisibleDisplay() {
    const QString name = QGuiApplication::platformName();
    // An empty platform name is also treated as having no display.
    return !name.isEmpty() && name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

}  // namespace plat
