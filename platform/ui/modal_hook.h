#pragma once
// One hook for every modal of the programs: dialogs, message boxes, file dialogs, popup
// menus and property sheets all ask it first. Tests install a hook that answers (see
// ModalScript). With no hook, a modal runs for real, unless unanswered modals are set to
// fail (test programs do that), in which case the modal reports itself and is cancelled
// instead of blocking.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class Dialog;
class PropertySheet;

enum class ModalKind { Dialog, MessageBox, FileDialog, Menu, PropertySheet, ColourDialog, FolderBrowser, CompressorChoice, PrintDialog };

const char* ModalKindName(ModalKind kind);

struct MenuItemView {
    int id = 0;
    std::string text;
    bool grayed = false;
    bool separator = false;
};

struct ModalRequest {
    ModalKind kind = ModalKind::Dialog;
    uint32_t id = 0;        // template id, string id of a message box (0 for fixed text), menu id
    std::string text;       // message text, or the file dialog's proposed name
    std::string caption;
    std::string folder;     // the folder a file dialog starts in (empty: the working directory)
    uint32_t style = 0;     // message box type, file dialog flags
    Dialog* dialog = nullptr;                 // a dialog, ready to be driven
    PropertySheet* sheet = nullptr;           // a property sheet, ready to be driven
    std::vector<MenuItemView> menuItems;      // a popup menu's items
    std::string Describe() const;
};

struct ModalReply {
    int result = 0;    // IDOK ..., or the chosen command of a menu (0: none)
    std::string path;  // a file dialog's chosen file, a folder browser's folder, the PDF file a print dialog prints to
    uint32_t colour = 0;  // a colour dialog's colour (COLORREF)
    // A compressor choice: the encoder's name, quality 0..10000, frames between key frames.
    std::string encoder{};
    int quality = 0;
    int keyFrameInterval = 0;
};

class ModalHook {
public:
    virtual ~ModalHook() = default;
    // The answer, or nothing when this hook has none for the request.
    virtual std::optional<ModalReply> Answer(ModalRequest& request) = 0;
};

// Installs `hook` (null removes it). Not owned.
void SetModalHook(ModalHook* hook);
ModalHook* GetModalHook();

// When set, a modal that no hook answers calls `report` with its description and is
// cancelled instead of being shown.
void SetUnansweredModalHandler(std::function<void(const std::string& description)> report);

// For the layer: asks the hook. Returns the answer; nothing means "show it for real".
// When the answer is missing and unanswered modals fail, the handler is called and a
// cancelling reply is returned.
std::optional<ModalReply> AskModalHook(ModalRequest& request);

}  // namespace plat
