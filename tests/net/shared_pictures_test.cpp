// The camera pictures the video coders share: one copy per camera frame, whatever the
// number of viewers, a new one once the camera stores a frame, and a copy still held by a
// coder never changed under it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "server/channels/camera.h"
#include "server/net/shared_pictures.h"

namespace {

std::vector<uint8_t> UniformPicture(uint8_t value) { return std::vector<uint8_t>(kFrameBytes, value); }

bool Holds(const CSharedPictures::Picture& p, const std::vector<uint8_t>& frame) {
    return std::memcmp(p.frame.get(), frame.data(), frame.size()) == 0;
}

}  // namespace

TEST(SharedPicturesTest, OneCopyPerCameraFrameAndHeldCopiesNeverChange) {
    CCamera camera(0), other(1);
    CSharedPictures pictures;
    const std::vector<uint8_t> first = UniformPicture(40), second = UniformPicture(200);
    camera.StoreFrame(first.data());
    other.StoreFrame(second.data());

    const auto a = pictures.Current(0, camera);
    const auto b = pictures.Current(0, camera);
    EXPECT_EQ(a.get(), b.get());  // the second viewer codes from the same copy
    EXPECT_TRUE(Holds(*a, first));
    std::vector<uint8_t> luma(CBlockFrameCodec::kPictureLumaBytes);
    CBlockFrameCodec::ComputePictureLuma(first.data(), luma.data());
    EXPECT_EQ(std::memcmp(a->luma.get(), luma.data(), luma.size()), 0);
    // Channels keep apart.
    EXPECT_TRUE(Holds(*pictures.Current(1, other), second));

    camera.StoreFrame(second.data());
    const auto c = pictures.Current(0, camera);
    EXPECT_NE(c.get(), a.get());
    EXPECT_TRUE(Holds(*c, second));
    EXPECT_GT(c->number, a->number);
    // The coder still holding the first copy sees it as it was.
    EXPECT_TRUE(Holds(*a, first));
    EXPECT_EQ(std::memcmp(a->luma.get(), luma.data(), luma.size()), 0);
    // The same frame stored again is a new frame: its number moved.
    camera.StoreFrame(second.data());
    EXPECT_NE(pictures.Current(0, camera).get(), c.get());

    // Copies nobody holds any more lend their buffers to later frames, which hold those
    // frames whole, brightness included.
    const std::vector<uint8_t> third = UniformPicture(90);
    for (const std::vector<uint8_t>* frame : {&first, &third, &second, &third}) {
        camera.StoreFrame(frame->data());
        const auto d = pictures.Current(0, camera);
        EXPECT_TRUE(Holds(*d, *frame));
        CBlockFrameCodec::ComputePictureLuma(frame->data(), luma.data());
        EXPECT_EQ(std::memcmp(d->luma.get(), luma.data(), luma.size()), 0);
    }
    EXPECT_TRUE(Holds(*a, first));
    EXPECT_TRUE(Holds(*c, second));
}
