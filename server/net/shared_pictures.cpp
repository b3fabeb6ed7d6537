#include "server/net/shared_pictures.h"

#include "lib/codec/block_frame_codec.h"
#include "server/channels/camera.h"

CSharedPictures::Picture::Picture()
    : frame(new uint8_t[kFrameBytes]), luma(new uint8_t[CBlockFrameCodec::kPictureLumaBytes]) {}

std::shared_ptr<const CSharedPictures::Picture> CSharedPictures::Current(int channel, const CCamera& camera) {
    Slot& slot = slots_[static_cast<size_t>(channel)];
    std::lock_guard<std::mutex> hold(slot.lock);
    // A copy that has the camera's latest number is that frame whole: the number moves only
    // once a frame is fully stored.
    if (slot.picture && slot.picture->number == camera.FrameNumber()) return slot.picture;
    // Copies still held by coders stay as they are; the new frame gets buffers of its own.
    auto picture = std::make_shared<Picture>();
    picture->number = camera.CopyFrame(picture->frame.get());
    CBlockFrameCodec::ComputePictureLuma(picture->frame.get(), picture->luma.get());
    slot.picture = picture;
    return slot.picture;
}
