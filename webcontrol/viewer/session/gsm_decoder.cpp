/*
 * Decodes one reply's GSM data into PCM with a fresh decoder on each call, limited to the smallest
 * of the source's whole blocks, kMaxBlocks and what the destination can hold.
 */
#include "gsm_decoder.h"

#include <algorithm>

#include "platform/audio/gsm_codec.h"

namespace okarin {

bool CGsmDecoder::Convert(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity,
                          size_t* decoded, std::string* error) {
    *decoded = 0;
    if (length == 0) return false;  // nothing came: no message either
    // For example, 700 bytes give 10 whole 65-byte blocks, and the last 50 bytes are dropped.
    const size_t blocks = std::min({length / plat::kGsmBlockBytes, kMaxBlocks, capacity / plat::kGsmPcmBlockBytes});
    if (blocks == 0) {
        *error = "acmStreamSize Error \n";
        return false;
    }
    plat::GsmDecoder stream;
    if (!stream.ok()) {
        *error = "Error Open Stream\n";
        return false;
    }
    *decoded = stream.Decode(source, blocks * plat::kGsmBlockBytes, destination);
    if (*decoded == 0) {
        *error = "Error Stream Convert \n";
        return false;
    }
    return true;
}

}  // namespace okarin
