/*
 * Keeps the session's TCP 81 command connection and builds it again on demand. SendText sends on
 * an open link; otherwise it starts a new one and queues the text in pending_ until
 * OnLinkConnected either sends it or logs it as lost. A catalogue request resets the gatherer and
 * sends "T", and OnLinkData feeds the reply bytes into the gatherer until it reports Complete or
 * Bad. sendErrorShown_ and connectFailureLogged_ limit a message or log line to one per run of
 * failures, and both are cleared when a connection comes up.
 */
#include "command_link.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/ports.h"
#include "platform/base/tick.h"
#include "session_host.h"
#include "viewer_log.h"

namespace okarin {

CommandLink::CommandLink(SessionHost& host) : host_(host) {}

CommandLink::~CommandLink() = default;

bool CommandLink::Connect(const std::string& address) {
    // Close comes first, so commands still queued for the old address are dropped before the
    // address changes.
    Close();
    address_ = address;
    return Open();
}

bool CommandLink::Open() {
    // A null link or a connect that fails to start leaves link_ empty, so IsOpen is false and the
    // next SendText tries Open again.
    link_ = host_.MakeLink(this);
    if (!link_) return false;
    if (!link_->Connect(address_, plat::PortNumber(81))) {
        link_.reset();
        return false;
    }
    return true;
}

void CommandLink::Close() {
    if (link_) link_->Close();
    link_.reset();
    // Any commands queued for a connection being built go with it.
    DropPending();
}

void CommandLink::DropPending() {
    reopening_ = false;
    pending_.clear();
    cataloguePending_ = false;
}

long CommandLink::SendText(const std::string& text) {
    if (text.empty()) return -1;
    // While reopening_ is set the link exists but is not up yet, so text skips this send and is
    // appended to pending_ after earlier queued text, which keeps the commands in order.
    if (link_ && !reopening_) {
        const long sent = link_->Send(text.data(), text.size());
        if (sent >= 0) return sent;
        Close();  // broken under the command: once more on a new connection
    }
    // The server closes a connection that was idle; the next command builds it again and
    // goes out once it is up.
    if (!link_ && (address_.empty() || !Open())) return -1;
    // For example, "T" sent while the link is being rebuilt returns 1, its size, although nothing
    // has gone out yet.
    reopening_ = true;
    pending_ += text;
    return static_cast<long>(text.size());
}

long CommandLink::SendStepLetter() {
    static constexpr const char* kLetters[5] = {"D", "E", "F", "G", "H"};
    if (stepMode < 0 || stepMode > 4) return 0;
    // Step mode 2 sends "F".
    return SendText(kLetters[stepMode]);
}

void CommandLink::ResetReply() { reply_ = command_protocol::CatalogueGatherer(); }

bool CommandLink::IsReplyComplete() const { return reply_.state() == command_protocol::CatalogueGatherer::State::Complete; }

std::vector<std::string> CommandLink::ReplyNames() const {
    return IsReplyComplete() ? reply_.Names() : std::vector<std::string>();
}

void CommandLink::StartCatalogue() {
    ResetReply();
    // A zero-byte send counts as failure too; a queued "T" sets cataloguePending_, so a failed
    // rebuild shows the send error later.
    if (SendText("T") <= 0) ShowSendError();
    else if (reopening_) cataloguePending_ = true;
}

void CommandLink::ShowSendError() {
    ViewerLog("The recording list could not be asked for");
    if (!sendErrorShown_) {
        sendErrorShown_ = true;
        host_.ShowMessage("Send Error");
    }
}

bool CommandLink::IsReplyBad() const { return reply_.state() == command_protocol::CatalogueGatherer::State::Bad; }

bool CommandLink::RequestCatalogue(const std::function<bool()>& pump, const std::function<void(int)>& sleepMs,
                                   std::vector<std::string>* names) {
    StartCatalogue();
    const plat::Tick start = plat::TickCount();
    sleepMs(1000);
    while (!IsReplyComplete()) {
        // The 10 s limit counts from before the first one-second sleep, so there are about ten
        // pump rounds at most.
        if (plat::TicksSince(plat::TickCount(), start) > 10000) return false;
        if (!pump()) return false;
        if (IsReplyBad()) {
            ViewerLog("Recording list refused: " + reply_.Error());
            return false;
        }
        // This check comes after the pump so that a reply completed by it does not wait through
        // another second of sleep.
        if (IsReplyComplete()) break;
        sleepMs(1000);
    }
    *names = ReplyNames();
    return true;
}

void CommandLink::OnLinkConnected(int error) {
    // Copies are taken because DropPending clears the members before they are used.
    const bool reopened = reopening_;
    const std::string pending = pending_;
    const bool catalogue = cataloguePending_;
    DropPending();
    bool failed = error != 0;
    if (failed) {
        link_.reset();  // the next command tries again
        if (!connectFailureLogged_) ViewerLog(std::string("The command connection failed: ") + std::strerror(error));
        connectFailureLogged_ = true;
    } else {
        sendErrorShown_ = false;
        connectFailureLogged_ = false;
        // All queued commands go in one Send; if it fails, the link is closed and the failure is
        // treated like a failed connect, so the loss is logged below.
        if (reopened && link_->Send(pending.data(), pending.size()) < 0) {
            Close();
            failed = true;
        }
    }
    // Only a rebuilt connection had queued bytes that can be lost.
    if (!reopened || !failed) return;
    ViewerLog("The command connection could not be built again; " + std::to_string(pending.size()) +
              " command bytes are lost");
    if (catalogue) ShowSendError();
}

void CommandLink::OnLinkData(const uint8_t* data, size_t size) {
    // Bytes after a whole reply, or after one that cannot be read, are not asked for: dropped.
    size_t used = 0;
    // `used` is ignored, so bytes the gatherer does not take are dropped.
    reply_.Add(data, size, &used);
}

void CommandLink::OnLinkClosed() {
    // Built again by the next command.
    const bool reopened = reopening_;
    const bool catalogue = cataloguePending_;
    // Close empties link_, so the next SendText opens a new connection; a catalogue still queued
    // when the link closed shows the send error.
    Close();
    if (reopened && catalogue) ShowSendError();
}

}  // namespace okarin
