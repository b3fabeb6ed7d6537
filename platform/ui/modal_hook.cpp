/*
 * Keeps the process-wide modal hook and the handler for unanswered modals. For each request it
 * decides between three outcomes: the hook's answer, a reported cancel, or nothing, which means
 * the modal is shown for real.
 */
#include "platform/ui/modal_hook.h"

#include <mutex>

#include "platform/ui/wnd.h"

namespace plat {
namespace {
ModalHook* g_hook = nullptr;
std::function<void(const std::string&)> g_unanswered;
}  // namespace

const char* ModalKindName(ModalKind kind) {
    switch (kind) {
        case ModalKind::Dialog: return "dialog";
        case ModalKind::MessageBox: return "message box";
        case ModalKind::FileDialog: return "file dialog";
        case ModalKind::Menu: return "menu";
        case ModalKind::PropertySheet: return "property sheet";
        case ModalKind::ColourDialog: return "colour dialog";
        case ModalKind::FolderBrowser: return "folder browser";
        case ModalKind::CompressorChoice: return "compressor choice";
        case ModalKind::PrintDialog: return "print dialog";
    }
    // Reached only for a value outside the enum.
    return "modal";
}

std::string ModalRequest::Describe() const {
    // Example: a message box with id 12 and caption Error gives message box 12 "Error", followed
    // by ": " and the text when there is text.
    std::string d = std::string(ModalKindName(kind)) + " " + std::to_string(id);
    if (!caption.empty()) d += " \"" + caption + "\"";
    if (!text.empty()) d += ": " + text;
    return d;
}

void SetModalHook(ModalHook* hook) { g_hook = hook; }
ModalHook* GetModalHook() { return g_hook; }

void SetUnansweredModalHandler(std::function<void(const std::string&)> report) { g_unanswered = std::move(report); }

std::optional<ModalReply> AskModalHook(ModalRequest& request) {
    if (g_hook) {
        // A hook that declines falls through to the unanswered handler, as if no hook were set.
        if (auto reply = g_hook->Answer(request)) return reply;
    }
    if (g_unanswered) {
        g_unanswered("unanswered " + request.Describe());
        ModalReply cancel;
        // Menus cancel with command 0; every other kind cancels with IDCANCEL.
        cancel.result = request.kind == ModalKind::Menu ? 0 : IDCANCEL;
        return cancel;
    }
    return std::nullopt;
}

}  // namespace plat
