#pragma once
// The server's microphone shared by every audio listener: one sound input is open while any
// listener exists, and what it records is handed to each listener's own buffer, so a
// listener's reply holds the sound since its previous request however many others ask.
// Replies carry whole GSM blocks (320 samples); the PCM of a part block stays for the next
// reply. A listener's buffer holds at most one capture ring's worth: past that, it starts
// again with the newest sound, as the ring does.
//
// UI thread only; the source's own lock keeps its capture thread apart.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CAudioCodec;

// Recorded PCM (8 kHz, 16-bit, mono) that the owner takes in one step.
class IPcmSource {
public:
    virtual ~IPcmSource() = default;
    // Calls `use` with everything recorded since the last take, then forgets it.
    virtual void Take(const std::function<void(const uint8_t* data, size_t bytes)>& use) = 0;
};

class CAudioFanOut {
public:
    using Opener = std::function<std::unique_ptr<IPcmSource>()>;
    static constexpr size_t kMaxPendingBytes = 1048580;

    // `opener` opens the sound input; by default wave-in device 0 (the null device when
    // none is there or KOVA_NULL_AUDIO=1 is set).
    explicit CAudioFanOut(Opener opener = {});
    ~CAudioFanOut();
    CAudioFanOut(const CAudioFanOut&) = delete;
    CAudioFanOut& operator=(const CAudioFanOut&) = delete;

    // A new listener; the first one opens the input.
    int Subscribe();
    // The last one to go closes the input.
    void Unsubscribe(int id);

    // Gathers what the input recorded into every listener, then codes the whole blocks of
    // `id`'s sound as GSM 6.10 into `out` (as many as fit `capacity`); returns the bytes.
    size_t TakeGsm(int id, CAudioCodec& codec, uint8_t* out, size_t capacity);
    // Gathers, then forgets `id`'s sound (a listener that may not hear it now).
    void Discard(int id);

    bool IsOpen() const { return source_ != nullptr; }
    size_t Listeners() const { return pending_.size(); }
    size_t PendingBytes(int id) const;

private:
    void Gather();

    Opener opener_;
    std::unique_ptr<IPcmSource> source_;
    std::map<int, std::vector<uint8_t>> pending_;
    int nextId_ = 1;
};
