// The viewer's skin pictures: every picture its window loads is there at the size the window
// needs, and each button keeps its face once its key colour (with its tolerance) is cut out.
#include <gtest/gtest.h>

#include "lib/pictures/image_helpers.h"
#include "resources/viewer/viewer_resources.h"
#include "viewer/window/viewer_skin_layout.h"

namespace {

size_t Pixels(const std::optional<RegionRects>& region) {
    size_t n = 0;
    if (region)
        for (const RegionRect& r : region->rects) n += static_cast<size_t>(r.right - r.left) * (r.bottom - r.top);
    return n;
}

TEST(ViewerSkin, PicturesOfTheSizesTheWindowNeeds) {
    const plat::ResourceModule& skin = KovaViewerResources();
    const plat::DataResource* background = skin.FindData("WNDDATA", viewer_skin::kBackgroundId);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->size, 800u * 600 * 3);
    // The window's shape: its rounded corners are cut out, the video area is not.
    const auto shape = CreateRegionFromBitmap(800, 600, background->data, viewer_skin::kBackgroundKey, 0);
    EXPECT_LT(Pixels(shape), 800u * 600);
    EXPECT_GT(Pixels(shape), 800u * 600 * 99 / 100);

    for (const auto& b : viewer_skin::kButtons) {
        SCOPED_TRACE(b.id);
        const plat::DataResource* d = skin.FindData("WNDDATA", static_cast<uint32_t>(b.image));
        ASSERT_NE(d, nullptr);
        const size_t one = static_cast<size_t>(b.width) * b.height * 3;
        ASSERT_EQ(d->size, one * 3) << "normal, pressed and hover pictures";
        for (int state = 0; state < 3; ++state) {
            // The tolerance cuts out nothing the key alone would not: no painted pixel comes
            // near enough to the key to vanish from the face.
            const uint8_t* picture = d->data + one * state;
            const size_t kept = Pixels(CreateRegionFromBitmap(b.width, b.height, picture, b.key, b.tolerance));
            EXPECT_EQ(kept, Pixels(CreateRegionFromBitmap(b.width, b.height, picture, b.key, 0))) << "state " << state;
            EXPECT_GT(kept, static_cast<size_t>(b.width) * b.height / 2) << "state " << state;
        }
    }
    for (const auto* s : {&viewer_skin::kBrightnessSlider, &viewer_skin::kContrastSlider, &viewer_skin::kPositionSlider}) {
        SCOPED_TRACE(s->id);
        const plat::DataResource* track = skin.FindData("WNDDATA", static_cast<uint32_t>(s->id));
        const plat::DataResource* thumb = skin.FindData("WNDDATA", static_cast<uint32_t>(s->thumbImage));
        ASSERT_NE(track, nullptr);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(track->size, static_cast<size_t>(s->width) * s->height * 3 * 2);
        EXPECT_EQ(thumb->size, static_cast<size_t>(s->thumbWidth) * s->thumbHeight * 3 * 2);
    }
}

}  // namespace
