#pragma once
// The answers of one TCP 914 connection: to each request, the GSM sound recorded since the
// previous one from the server's shared microphone, or none (and what was recorded meanwhile
// dropped) for an address without a logged-in viewer. No socket here: the connection counts
// the request bytes and sends what the handler wrote.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "server/capture/audio_codec.h"

class CAudioFanOut;

class CAudioRequestHandler {
public:
    explicit CAudioRequestHandler(CAudioFanOut& audio);
    // Leaves the microphone's listeners (the last one closes it).
    ~CAudioRequestHandler();
    CAudioRequestHandler(const CAudioRequestHandler&) = delete;
    CAudioRequestHandler& operator=(const CAudioRequestHandler&) = delete;

    // Joins the microphone's listeners (the first one opens it); once only.
    void Join();
    // Writes the reply to one request into Reply() and returns its size.
    size_t Answer(bool viewer);
    const uint8_t* Reply() const { return reply_.get(); }

private:
    CAudioFanOut& audio_;
    int listener_ = 0;                  // 0 until joined
    std::unique_ptr<uint8_t[]> reply_;  // made with the first reply
    CAudioCodec codec_;
};
