/*
 * Applies one connection's decoded commands to the channel bank's playback and forwards
 * pan/tilt/zoom through the sink. Speed and port persist between commands and go into each Ptz
 * request; the port starts from the settings at construction.
 */
#include "server/net/command_handler.h"

#include <string>

#include "server/channels/channel_bank.h"

using namespace command_protocol;

CCommandHandler::CCommandHandler(CChannelBank& bank, const PtzSink& ptz,
                                 const std::function<PtzSettings()>& ptzSettings)
    : bank_(bank), ptz_(ptz), ptzSettings_(ptzSettings), port_(CurrentPtz().port) {}

// With no settings function, pan/tilt/zoom stays disabled, since a default PtzSettings has enabled
// false.
PtzSettings CCommandHandler::CurrentPtz() const { return ptzSettings_ ? ptzSettings_() : PtzSettings(); }

void CCommandHandler::Carry(const Command& c) {
    switch (c.action) {
        case Action::Play: {
            std::string path;
            // An index outside the recording list leaves the current playback untouched.
            if (!bank_.GetRecordingList().GetEntry(static_cast<size_t>(c.value), path)) return;
            bank_.ClosePlayback();
            // A recording that cannot be opened is logged by the playback; no box.
            bank_.OpenPlayback(path);
            return;
        }
        case Action::Speed: speed_ = c.value; return;
        case Action::Port: port_ = c.value; return;
        case Action::Direction: bank_.GetPlayback().SetDirection(c.value); return;
        case Action::Step: bank_.GetPlayback().SetStep(c.value); return;
        case Action::Ptz: {
            const PtzSettings s = CurrentPtz();
            if (s.enabled && ptz_) ptz_({s.protocol, port_, c.value, speed_});
            return;
        }
        case Action::Catalogue:
        case Action::Ignore: return;
    }
}

std::vector<uint8_t> CCommandHandler::Catalogue() {
    bank_.RebuildRecordingList();
    std::vector<uint8_t> block(kMaxReplyBytes);
    // Sized to the largest reply, then cut to the bytes BuildCatalogue wrote.
    block.resize(BuildCatalogue(bank_.GetRecordingList().Entries(), block.data()));
    return block;
}
