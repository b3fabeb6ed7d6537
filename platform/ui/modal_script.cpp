/*
 * A ModalHook that answers modals from a queue of scripted steps. The constructor installs it over
 * the previous hook, and the destructor puts that hook back. Builder calls append steps, each with
 * a kind, an id or caption to match, and an answer function. Answer records every request, then
 * consumes the front step only when it matches, so steps must be queued in the order the modals
 * open. Steps never consumed and dialogs left open are reported through the failure handler when
 * one is set.
 */
#include "platform/ui/modal_script.h"

#include "platform/ui/dialog.h"
#include "platform/ui/property_sheet.h"

namespace plat {
namespace {
std::function<void(const std::string&)> g_failure;
}

void ModalScript::SetFailureHandler(std::function<void(const std::string&)> handler) {
    g_failure = std::move(handler);
}

ModalScript::ModalScript() : previous_(GetModalHook()) { SetModalHook(this); }

ModalScript::~ModalScript() {
    SetModalHook(previous_);
    if (!g_failure) return;
    // Each step left over is reported with the key it would have matched on: a caption for sheets,
    // an id for dialogs, message boxes and menus.
    for (const Step& step : queue_) {
        std::string what = ModalKindName(step.kind);
        if (step.kind == ModalKind::PropertySheet)
            what += " \"" + step.caption + "\"";
        else if (step.kind == ModalKind::Dialog || step.kind == ModalKind::MessageBox || step.kind == ModalKind::Menu)
            what += " " + std::to_string(step.id);
        g_failure("an answer was queued for " + what + ", which never opened");
    }
}

ModalScript& ModalScript::Dialog(uint32_t id, std::function<void(plat::Dialog&)> act) {
    queue_.push_back({ModalKind::Dialog, id, {}, [act](ModalRequest& r) {
                          // A request with no dialog object is cancelled without running act.
                          ModalReply reply{IDCANCEL, {}};
                          if (!r.dialog) return reply;
                          act(*r.dialog);
                          // act must end the dialog; a dialog still open is reported and counts as
                          // cancelled.
                          if (!r.dialog->IsEnded()) {
                              if (g_failure) g_failure("dialog " + std::to_string(r.id) + " still open after its answer");
                              return reply;
                          }
                          reply.result = r.dialog->Result();
                          return reply;
                      }});
    return *this;
}

ModalScript& ModalScript::Dialog(uint32_t id, int result) {
    // Shorthand for an act that does nothing but end the dialog with result.
    return Dialog(id, [result](plat::Dialog& d) { d.EndDialog(result); });
}

ModalScript& ModalScript::Sheet(std::string caption, std::function<void(plat::PropertySheet&)> act) {
    Step step{ModalKind::PropertySheet, 0, caption, [act](ModalRequest& r) {
                  ModalReply reply{IDCANCEL, {}};
                  if (!r.sheet) return reply;
                  act(*r.sheet);
                  if (!r.sheet->IsEnded()) {
                      if (g_failure) g_failure("property sheet \"" + r.caption + "\" still open after its answer");
                      return reply;
                  }
                  reply.result = r.sheet->Result();
                  return reply;
              }};
    queue_.push_back(std::move(step));
    return *this;
}

ModalScript& ModalScript::MessageBox(uint32_t id, int result) {
    queue_.push_back({ModalKind::MessageBox, id, {}, [result](ModalRequest&) { return ModalReply{result, {}}; }});
    return *this;
}

ModalScript& ModalScript::File(std::string path) {
    queue_.push_back({ModalKind::FileDialog, 0, {}, [path](ModalRequest&) {
                          // An empty path answers IDCANCEL; any other path answers IDOK along with
                          // the path.
                          return ModalReply{path.empty() ? IDCANCEL : IDOK, path};
                      }});
    return *this;
}

ModalScript& ModalScript::Colour(std::optional<uint32_t> colour) {
    queue_.push_back({ModalKind::ColourDialog, 0, {}, [colour](ModalRequest&) {
                          ModalReply reply{colour ? IDOK : IDCANCEL, {}};
                          // Without a colour, the reply is IDCANCEL with colour 0.
                          reply.colour = colour.value_or(0);
                          return reply;
                      }});
    return *this;
}

ModalScript& ModalScript::Folder(std::string folder) {
    queue_.push_back({ModalKind::FolderBrowser, 0, {}, [folder](ModalRequest&) {
                          return ModalReply{folder.empty() ? IDCANCEL : IDOK, folder};
                      }});
    return *this;
}

ModalScript& ModalScript::Compressor(std::string encoder, int quality, int keyFrameInterval) {
    queue_.push_back({ModalKind::CompressorChoice, 0, {}, [=](ModalRequest&) {
                          // An empty encoder name cancels; quality and interval are passed on as
                          // given.
                          ModalReply reply{encoder.empty() ? IDCANCEL : IDOK, {}};
                          reply.encoder = encoder;
                          reply.quality = quality;
                          reply.keyFrameInterval = keyFrameInterval;
                          return reply;
                      }});
    return *this;
}

ModalScript& ModalScript::Print(std::string pdfPath) {
    queue_.push_back({ModalKind::PrintDialog, 0, {}, [pdfPath](ModalRequest&) {
                          return ModalReply{pdfPath.empty() ? IDCANCEL : IDOK, pdfPath};
                      }});
    return *this;
}

ModalScript& ModalScript::Menu(uint32_t id, int command) {
    queue_.push_back({ModalKind::Menu, id, {}, [command](ModalRequest&) { return ModalReply{command, {}}; }});
    return *this;
}

std::optional<ModalReply> ModalScript::Answer(ModalRequest& request) {
    shown_.push_back(request);
    shown_.back().dialog = nullptr;  // gone by the time anyone looks
    shown_.back().sheet = nullptr;
    // With nothing queued, the request goes on to the unanswered handler or to a real modal.
    if (queue_.empty()) return std::nullopt;
    Step& next = queue_.front();
    // File, colour and folder dialogs match on kind alone, property sheets on caption, and every
    // other kind on id. Example: a queued Dialog 101 against a request for dialog 102 matches
    // nothing and stays at the front.
    bool matches = next.kind == request.kind &&
                   (request.kind == ModalKind::FileDialog || request.kind == ModalKind::ColourDialog ||
                    request.kind == ModalKind::FolderBrowser ||
                    (request.kind == ModalKind::PropertySheet ? next.caption == request.caption : next.id == request.id));
    if (!matches) return std::nullopt;
    // The step is moved out and popped before it runs, so an answer that opens another modal sees
    // the next step.
    Step step = std::move(next);
    queue_.pop_front();
    return step.answer(request);
}

}  // namespace plat
