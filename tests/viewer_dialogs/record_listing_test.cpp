// What the open-recordings dialog lists for a day and which paths the chosen labels give.
#include <gtest/gtest.h>

#include "lib/dayfiles/day_file_name.h"
#include "viewer/listing/record_listing.h"

namespace {

const int64_t kDay = dayfile::CivilDayNumber(2026, 12, 15);

TEST(RecordListing, LabelsOfTheDaysFiles) {
    const std::vector<std::string> names = {
        "20261215(CH1).QDR",  "20261215(CH12).QDR",   "20261215(Gate).QDR", "20261215(Box1).QDR",
        "20261215(CH17).QDR", "20261216(CH1).QDR",    "notadate(CH3).QDR",  "20261215(CHURCH).QDR",
        "20261215CH4).QDR",   "20261215(CH1)_2.QDR",  "20261215(Yard (east)).QDR", "2026121(CH5).QDR",
        "20261315(CH6).QDR",  "20261215(CH7).IDX",    "20261215(Lane).qdr", "20261215(Dock)_2.QDR",
        "20261215(CH1).QDR",
    };
    // Box1 keeps its "x"; CH17 and CHURCH are labels like any other; the next day's CH1, the
    // name that is no date, a missing "(" after the date and another extension are left out;
    // so are names that the label's path would not find again (".qdr", text after the ")");
    // a label found twice is listed once.
    EXPECT_EQ(DayFileLabels(names, kDay), (std::vector<std::string>{"CH1", "CH12", "Gate", "Box1", "CH17",
                                                                     "CHURCH", "Yard (east)"}));
    EXPECT_EQ(DayFileLabels(names, kDay + 1), (std::vector<std::string>{"CH1"}));
    EXPECT_TRUE(DayFileLabels({}, kDay).empty());
}

TEST(RecordListing, CameraNumbersOfLabels) {
    struct Row {
        const char* label;
        int camera;
    } rows[] = {{"CH1", 1}, {"CH16", 16}, {"CH17", 0}, {"CH0", 0}, {"CH01", 0}, {"CHURCH", 0},
                {"CH1a", 0}, {"CH", 0},   {"Gate", 0}, {"ch3", 0}, {"CH123", 0}};
    for (const Row& r : rows) EXPECT_EQ(LabelCameraNumber(r.label), r.camera) << r.label;
}

TEST(RecordListing, PathsPutCamerasInOrderThenTheOtherLabels) {
    EXPECT_EQ(DayFilePathsFor("/rec", "20261215", {"Gate", "CH12", "CH17", "CH1", "Box1"}),
              (std::vector<std::string>{"/rec/20261215(CH1).QDR", "/rec/20261215(CH12).QDR",
                                        "/rec/20261215(Gate).QDR", "/rec/20261215(CH17).QDR",
                                        "/rec/20261215(Box1).QDR"}));
    // A folder ending in "/" (the root) gets no second one.
    EXPECT_EQ(DayFilePathsFor("/", "20261215", {"CH2"}), std::vector<std::string>{"/20261215(CH2).QDR"});
    EXPECT_TRUE(DayFilePathsFor("/rec", "20261215", {}).empty());
}

}  // namespace
