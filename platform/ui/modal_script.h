#pragma once
// A modal hook that answers from a script, for tests: each expected modal is queued with its
// answer and taken in order; every modal shown is recorded. A modal that does not match the
// next queued answer is not answered (the unanswered-modal handler then reports it), and an
// answer still queued when the script ends is reported too: the modal it was meant for never
// opened, so a message that should appear cannot vanish unnoticed.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/modal_hook.h"

namespace plat {

class ModalScript : public ModalHook {
public:
    // Installs itself as the modal hook; the previous hook comes back at the end, when the
    // failure handler hears of every answer left unused.
    ModalScript();
    ~ModalScript() override;

    // A dialog of template `id`: `act` drives it (fills fields, clicks buttons, calls its
    // timer). The dialog must have ended when `act` returns; otherwise the failure handler
    // is told and it ends as cancelled.
    ModalScript& Dialog(uint32_t id, std::function<void(plat::Dialog&)> act);
    // A dialog of template `id` that is answered by EndDialog(result) at once.
    ModalScript& Dialog(uint32_t id, int result);
    // A property sheet (matched by its caption): `act` drives it; it must have ended.
    ModalScript& Sheet(std::string caption, std::function<void(plat::PropertySheet&)> act);
    // A message box (string id, or 0 for fixed text) answered with `result`.
    ModalScript& MessageBox(uint32_t id, int result);
    // A file dialog answered with `path` (empty: cancelled).
    ModalScript& File(std::string path);
    // A colour dialog answered with `colour`, or cancelled when nothing is given.
    ModalScript& Colour(std::optional<uint32_t> colour);
    // A folder browser answered with `folder` (empty: cancelled).
    ModalScript& Folder(std::string folder);
    // A compressor choice answered with that encoder, quality and key-frame interval
    // (empty encoder: cancelled).
    ModalScript& Compressor(std::string encoder, int quality, int keyFrameInterval);
    // A print dialog answered by printing to the PDF file `pdfPath` (empty: cancelled).
    ModalScript& Print(std::string pdfPath);
    // A popup menu answered with command `command` (0: dismissed).
    ModalScript& Menu(uint32_t id, int command);

    // Every modal shown, in order.
    const std::vector<ModalRequest>& shown() const { return shown_; }
    size_t pending() const { return queue_.size(); }

    // Reported when a dialog is still open after its answer, or an answer is left (set by
    // the test program).
    static void SetFailureHandler(std::function<void(const std::string&)> handler);

    std::optional<ModalReply> Answer(ModalRequest& request) override;

private:
    struct Step {
        ModalKind kind;
        uint32_t id;
        std::string caption;  // property sheets only
        std::function<ModalReply(ModalRequest&)> answer;
    };
    std::deque<Step> queue_;
    std::vector<ModalRequest> shown_;
    ModalHook* previous_;
};

}  // namespace plat
