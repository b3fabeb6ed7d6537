/*
 * Tests how a 0 to 10000 quality turns into encoder settings, how four-character codes map to
 * encoders, and which AVI video encoders are offered and in what order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/video/video_compressor.h"

namespace {

TEST(VideoCompressor, QualityFollowsTheJpegQualityCurve) {
    const struct {
        int quality, qscale;
    } table[] = {{10000, 1}, {9000, 3}, {7500, 7}, {5000, 14}, {2500, 29}, {100, 31}, {0, 31}, {-5, 31}, {20000, 1}};
    for (const auto& t : table) EXPECT_EQ(plat::QualityToQscale(t.quality), t.qscale) << t.quality;
    // Over each step of 100, a higher quality never gives a larger qscale or rate factor.
    for (int q = 0; q < 10000; q += 100) {
        EXPECT_GE(plat::QualityToQscale(q), plat::QualityToQscale(q + 100)) << q;
        EXPECT_GE(plat::QualityToRateFactor(q), plat::QualityToRateFactor(q + 100)) << q;
    }
    EXPECT_GE(plat::QualityToRateFactor(10000), 0.0);
    EXPECT_LE(plat::QualityToRateFactor(0), 51.0);
}

TEST(VideoCompressor, CodesMapToInstalledEncoders) {
    const struct {
        const char* code;
        const char* encoder;
    } table[] = {{"CVID", "mjpeg"}, {"cvid", "mjpeg"}, {"MJPG", "mjpeg"}, {"DIB ", "rawvideo"},
                 {"FMP4", "mpeg4"}, {"ZZZZ", "mjpeg"}, {"", "mjpeg"}};
    for (const auto& t : table) {
        const plat::VideoCompressor c = plat::CompressorForCode(t.code, 9000, 15);
        EXPECT_EQ(c.encoder, t.encoder) << t.code;
        EXPECT_EQ(c.quality, 9000);
        EXPECT_EQ(c.keyFrameInterval, 15);
    }
    // 12345 is clamped to 10000 and a key frame interval of 0 raised to 1.
    EXPECT_EQ(plat::CompressorForCode("CVID", 12345, 0).quality, 10000);
    EXPECT_EQ(plat::CompressorForCode("CVID", 12345, 0).keyFrameInterval, 1);
}

TEST(VideoCompressor, ListOffersTheCommonKindsFirst) {
    const auto& list = plat::AviVideoEncoders();
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].encoder, "mjpeg");
    EXPECT_EQ(list[1].encoder, "mpeg4");
    const auto has = [&](const char* name) { return plat::FindAviVideoEncoder(name) != nullptr; };
    EXPECT_TRUE(has("rawvideo"));
    EXPECT_TRUE(plat::FindAviVideoEncoder("rawvideo")->lossless);
    EXPECT_FALSE(plat::FindAviVideoEncoder("mjpeg")->lossless);
    // At least one lossless encoder besides rawvideo is offered.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& e) { return e.lossless && e.encoder != "rawvideo"; }));
    // Never an encoder that needs hardware or is not a video encoder.
    EXPECT_FALSE(has("h264_vaapi"));
    EXPECT_FALSE(has("pcm_s16le"));
    for (const auto& e : list) EXPECT_FALSE(e.description.empty()) << e.encoder;
}

}  // namespace
