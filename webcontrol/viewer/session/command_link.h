#pragma once
// The TCP 81 connection of the session: one-byte commands for playback and pan/tilt/zoom,
// and the recording list the server sends for "T", gathered and checked by the wire-format
// library (at most 8 KB).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/protocol/catalogue_protocol.h"
#include "link.h"

namespace okarin {

class SessionHost;

class CommandLink : public LinkEvents {
public:
    explicit CommandLink(SessionHost& host);
    ~CommandLink() override;

    bool Connect(const std::string& address);
    void Close();
    bool IsOpen() const { return link_ != nullptr; }
    // Sends the text's bytes in one send; the number sent, or -1. When the connection is gone
    // (the server closes idle ones) or the send fails on it, the connection to the last
    // Connect's address is built again and the text goes once it is up: the number then
    // counts the text as sent, and -1 says no connection could even be started.
    long SendText(const std::string& text);
    // "D" to "H" for the playback step modes 0 to 4; nothing for any other mode.
    long SendStepLetter();
    void ResetReply();
    bool IsReplyComplete() const;
    // The recording names of a complete reply, in the server's order.
    std::vector<std::string> ReplyNames() const;

    // Asks for the recording list without waiting: the reply gathers as it comes
    // (IsReplyComplete, ReplyNames). A send that fails, on the connection and on the one
    // built again for it, is shown once.
    void StartCatalogue();
    // The reply cannot be read: nothing more will complete it.
    bool IsReplyBad() const;

    // Asks for the recording list and waits at most 10 s for it, letting `pump` run the
    // loop between waits (it returns false when the program is ending). `sleepMs` waits;
    // both are the program's loop in use and fakes in tests. Returns false when no complete
    // list came. A send that fails is shown once and the wait goes on.
    bool RequestCatalogue(const std::function<bool()>& pump, const std::function<void(int)>& sleepMs,
                          std::vector<std::string>* names);

    void OnLinkConnected(int error) override;
    void OnLinkData(const uint8_t* data, size_t size) override;
    void OnLinkClosed() override;

    int ptzCamera = 0;
    int playbackOn = 0;
    int playbackChannel = 0;
    int stepMode = 0;
    int recordingIndex = 0;

private:
    // Starts a connection to the address of the last Connect.
    bool Open();
    // Forgets the commands that waited for a connection being built again.
    void DropPending();
    void ShowSendError();

    SessionHost& host_;
    std::unique_ptr<Link> link_;
    std::string address_;
    // A connection built again for commands that wait in `pending_` until it is up.
    bool reopening_ = false;
    std::string pending_;
    bool cataloguePending_ = false;
    command_protocol::CatalogueGatherer reply_;
    bool sendErrorShown_ = false;
    // A failed connect was logged; the next ones of the same run of failures are not.
    bool connectFailureLogged_ = false;
};

}  // namespace okarin
