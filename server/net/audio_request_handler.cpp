/*
 * Holds one listener id in the shared fan-out from Join until destruction, and writes each reply
 * after the length field of its own buffer.
 */
#include "server/net/audio_request_handler.h"

#include "lib/protocol/audio_protocol.h"
#include "server/net/audio_fan_out.h"

CAudioRequestHandler::CAudioRequestHandler(CAudioFanOut& audio) : audio_(audio) {}

CAudioRequestHandler::~CAudioRequestHandler() {
    if (listener_ != 0) audio_.Unsubscribe(listener_);
}

void CAudioRequestHandler::Join() {
    if (listener_ == 0) listener_ = audio_.Subscribe();
}

size_t CAudioRequestHandler::Answer(bool viewer) {
    namespace audio = audio_protocol;
    if (!reply_) reply_.reset(new uint8_t[audio::kReplyBufferBytes]());
    size_t n = 0;
    // A non-viewer still discards, so its buffer never fills with sound it may not hear.
    if (viewer)
        n = audio_.TakeGsm(listener_, codec_, reply_.get() + audio::kLengthBytes, audio::kMaxGsmBytes);
    else
        audio_.Discard(listener_);
    return audio::WriteReply(reply_.get(), audio::kReplyBufferBytes, n);
}
