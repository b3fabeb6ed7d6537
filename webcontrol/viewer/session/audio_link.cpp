/*
 * Sends one audio request at a time and feeds each read's bytes into the reply gatherer. Every
 * complete reply's GSM data goes to the channel before the next request is allowed. A malformed
 * reply drops the link instead.
 */
#include "audio_link.h"

#include "camera_channel.h"

namespace okarin {

void AudioLink::SendRequest(bool force) {
    const auto request = audio_protocol::BuildRequest();
    // The gatherer starts afresh only when SendOnce returns true, so a reply being gathered is
    // kept otherwise.
    if (SendOnce(request.data(), request.size(), force)) reply_ = audio_protocol::ReplyGatherer();
}

void AudioLink::OnLinkClosed() {
    if (link_) link_->Close();
    link_.reset();
    connected_ = false;
}

void AudioLink::OnLinkData(const uint8_t* data, size_t size) {
    size_t at = 0;
    // The loop ends once link_ is gone, as after OnLinkClosed, leaving the rest of the read
    // unused; one read may hold several replies.
    while (at < size && link_) {
        size_t used = 0;
        const auto state = reply_.Add(data + at, size - at, &used);
        at += used;
        if (state == audio_protocol::ReplyGatherer::State::NeedMore) continue;
        if (state != audio_protocol::ReplyGatherer::State::Complete) {
            Drop("audio", reply_.Error());
            return;
        }
        // A reply with more sound than one play buffer holds keeps its newest blocks.
        const auto gsm = reply_.Gsm();
        channel_.OnAudioData(gsm.data(), gsm.size());
        reply_ = audio_protocol::ReplyGatherer();
        AllowNext();
    }
}

}  // namespace okarin
