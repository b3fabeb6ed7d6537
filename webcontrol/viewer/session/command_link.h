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
    // Sends the text's bytes in one send; the number sent, or -1.
    long SendText(const std::string& text);
    // "D" to "H" for the playback step modes 0 to 4; nothing for any other mode.
    long SendStepLetter();
    void ResetReply();
    bool IsReplyComplete() const;
    // The recording names of a complete reply, in the server's order.
    std::vector<std::string> ReplyNames() const;

    // Asks for the recording list without waiting: the reply gathers as it comes
    // (IsReplyComplete, ReplyNames). A send that fails is shown once.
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
    SessionHost& host_;
    std::unique_ptr<Link> link_;
    command_protocol::CatalogueGatherer reply_;
    bool sendErrorShown_ = false;
};

}  // namespace okarin
