// The frames and pauses of every pan/tilt/zoom command in both protocols.
#include "server/serial/ptz_frames.h"

namespace {

// "06F1180104EA" for a frame, "w500" for a pause.
std::vector<std::string> Spell(const std::vector<PtzStep>& steps) {
    std::vector<std::string> out;
    for (const PtzStep& s : steps) {
        if (!s.IsFrame()) {
            out.push_back("w" + std::to_string(s.waitMs));
            continue;
        }
        char hex[16] = {};
        std::string f;
        for (int i = 0; i < s.size; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", s.bytes[static_cast<size_t>(i)]);
            f += hex;
        }
        out.push_back(f);
    }
    return out;
}

TEST(PtzFrames, WholeSequences) {
    struct Case {
        int protocol, code, speed;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {0, kPtzLeft, 4, {"06F1180104EA", "w500", "06F1130000E4", "w10"}},
        // Right waits once more before it starts.
        {0, kPtzRight, 0, {"w100", "06F1180000EF", "w100", "06F1130000E4", "w10"}},
        {0, kPtzUp, 8, {"06F1180208E5", "w900", "06F1140000E3", "w10"}},
        {0, kPtzDown, 1, {"06F1180301ED", "w200", "06F1140000E3", "w10"}},
        // A diagonal: the vertical pair, a pause, the horizontal pair, and nothing else.
        {0, kPtzUpLeft, 0, {"06F1180200ED", "w100", "06F1140000E3", "w10", "w100", "06F1180100EE", "w100",
                            "06F1130000E4", "w10"}},
        {0, kPtzDownRight, 2, {"06F1180302EE", "w300", "06F1140000E3", "w10", "w300", "w300", "06F1180002ED",
                               "w300", "06F1130000E4", "w10"}},
        // Lens and centre frames carry no speed; their pause still follows it.
        {0, kPtzLensFirst, 5, {"06F1240100D2", "w600", "06F1240400D7", "w10"}},
        {0, kPtzLensSecond, 0, {"06F1240000D3", "w100", "06F1240400D7", "w10"}},
        {0, kPtzCentre, 3, {"06F1260000D1", "w400", "06F1260100D0", "w10"}},
        // Protocol 1: one frame, the speed byte 9 x s + 128; the centre key always 0xC7.
        {1, kPtzLeft, 0, {"010280"}},
        {1, kPtzRight, 8, {"0101C8"}},
        {1, kPtzUp, 4, {"0104A4"}},
        {1, kPtzDown, 1, {"010889"}},
        {1, kPtzUpLeft, 2, {"010692"}},
        {1, kPtzDownLeft, 3, {"010A9B"}},
        {1, kPtzUpRight, 5, {"0105AD"}},
        {1, kPtzDownRight, 6, {"0109B6"}},
        {1, kPtzLensFirst, 7, {"0110BF"}},
        {1, kPtzLensSecond, 0, {"012080"}},
        {1, kPtzCentre, 0, {"0100C7"}},
        {1, kPtzCentre, 8, {"0100C7"}},
        // Speeds outside 0-8 are held to it; unknown codes and protocols send nothing.
        {1, kPtzUp, 12, {"0104C8"}},
        {0, kPtzLeft, -3, {"06F1180100EE", "w100", "06F1130000E4", "w10"}},
        {0, 602, 4, {}},
        {1, 612, 4, {}},
        {2, kPtzLeft, 4, {}},
        {-1, kPtzLeft, 4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spell(PtzSequence(c.protocol, c.code, c.speed)), c.steps)
            << "protocol " << c.protocol << " code " << c.code << " speed " << c.speed;
}

TEST(PtzFrames, EverySpeedOfEveryMovement) {
    // Protocol 0 frames check out and carry the speed; the pause after a start frame is
    // 100 x s + 100 ms. Protocol 1 frames carry (9 x s + 128) mod 256.
    const int codes[] = {kPtzLeft, kPtzRight, kPtzUp, kPtzDown, kPtzUpLeft, kPtzDownLeft, kPtzUpRight, kPtzDownRight};
    for (int code : codes) {
        for (int s = 0; s <= kPtzMaxSpeed; ++s) {
            SCOPED_TRACE(testing::Message() << "code " << code << " speed " << s);
            const std::vector<PtzStep> steps = PtzSequence(0, code, s);
            int starts = 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                const PtzStep& f = steps[i];
                if (!f.IsFrame()) continue;
                ASSERT_EQ(f.size, 6);
                EXPECT_EQ(f.bytes[0], 0x06);
                EXPECT_EQ(f.bytes[1], 0xF1);
                EXPECT_EQ(f.bytes[5], f.bytes[2] ^ f.bytes[3] ^ f.bytes[4] ^ 0xF7);
                if (f.bytes[2] == 0x18) {
                    ++starts;
                    EXPECT_EQ(f.bytes[4], s);
                    ASSERT_LT(i + 1, steps.size());
                    EXPECT_EQ(steps[i + 1].waitMs, 100 * s + 100);
                }
            }
            EXPECT_EQ(starts, code >= kPtzUpLeft ? 2 : 1);
            const std::vector<PtzStep> one = PtzSequence(1, code, s);
            ASSERT_EQ(one.size(), 1u);
            EXPECT_EQ(one[0].bytes[2], (9 * s + 128) % 256);
        }
    }
}

}  // namespace
