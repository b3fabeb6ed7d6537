#include "server/net/shared_pictures.h"

#include "lib/codec/block_frame_codec.h"
#include "server/channels/camera.h"

CSharedPictures::Picture::Picture() : luma(new uint8_t[CBlockFrameCodec::kPictureLumaBytes]) {}

CSharedPictures::~CSharedPictures() {
    for (Slot& slot : slots_) {
        std::shared_ptr<const Picture> last;
        {
            std::lock_guard<std::mutex> hold(slot.lock);
            last.swap(slot.picture);
        }
    }
}

void CSharedPictures::Recycle(Slot& slot, Picture* picture) {
    std::unique_ptr<Picture> owned(picture);
    // The camera's buffer goes back to the camera now, not when the spare is used.
    owned->frame.reset();
    std::lock_guard<std::mutex> hold(slot.lock);
    if (!slot.spare) slot.spare = std::move(owned);
}

std::shared_ptr<const CSharedPictures::Picture> CSharedPictures::Current(int channel, const CCamera& camera) {
    Slot& slot = slots_[static_cast<size_t>(channel)];
    // The picture this replaces is let go after the lock, since letting go of the last holder
    // takes the lock to keep its buffers.
    std::shared_ptr<const Picture> replaced;
    std::unique_lock<std::mutex> hold(slot.lock);
    // A picture that has the camera's latest number is that frame: the number moves only
    // once a frame is fully stored.
    if (slot.picture && slot.picture->number == camera.FrameNumber()) return slot.picture;
    // Pictures still held by coders stay as they are; the new frame gets buffers of its own.
    Picture* picture = slot.spare ? slot.spare.release() : new Picture();
    picture->frame = camera.ShareFrame(&picture->number);
    CBlockFrameCodec::ComputePictureLuma(picture->frame.get(), picture->luma.get());
    replaced = std::move(slot.picture);
    slot.picture = std::shared_ptr<const Picture>(picture, [&slot](Picture* p) { Recycle(slot, p); });
    std::shared_ptr<const Picture> current = slot.picture;
    hold.unlock();
    return current;
}
