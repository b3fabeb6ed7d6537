#pragma once
// The capture channels' pictures as the video coders read them: each camera frame is taken
// as the camera stored it (a buffer that never changes while held, so nothing is copied) and
// its brightness computed once, and every viewer of that camera codes from the same picture.
// Any thread; the object outlives every picture it gave out.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class CCamera;

class CSharedPictures {
public:
    static constexpr int kChannels = 16;

    struct Picture {
        Picture();
        uint64_t number = 0;              // the camera's frame number
        std::shared_ptr<const uint8_t> frame; // 230,400 bytes, the camera's own
        std::unique_ptr<uint8_t[]> luma;  // CBlockFrameCodec::kPictureLumaBytes
    };

    CSharedPictures() = default;
    ~CSharedPictures();
    CSharedPictures(const CSharedPictures&) = delete;
    CSharedPictures& operator=(const CSharedPictures&) = delete;

    // The latest frame of `camera`, capture channel `channel` (0-15): the shared picture,
    // made now when the camera has stored a newer frame since. A holder may keep it as long as it
    // likes; it never changes.
    std::shared_ptr<const Picture> Current(int channel, const CCamera& camera);

private:
    struct Slot {
        std::mutex lock;  // held while a new picture is made: a second reader wants the same one
        std::shared_ptr<const Picture> picture;
        // The brightness buffer of a picture nobody holds any more, for the next frame:
        // buffers used before take no page faults and are warm in the cache.
        std::unique_ptr<Picture> spare;
    };
    // Gives a picture nobody holds back to its slot.
    static void Recycle(Slot& slot, Picture* picture);

    std::array<Slot, kChannels> slots_;
};
