// What the open-recordings dialog lists for a day and which paths the chosen rows give.
#include <algorithm>

#include <gtest/gtest.h>

#include "lib/dayfiles/day_file_name.h"
#include "viewer/listing/record_listing.h"

namespace {

const int64_t kDay = dayfile::CivilDayNumber(2026, 12, 15);

std::vector<std::string> Texts(const std::vector<DayFileItem>& items) {
    std::vector<std::string> texts;
    for (const DayFileItem& i : items) texts.push_back(i.text);
    return texts;
}

TEST(RecordListing, EveryDayFileOfTheDayIsARowOfItsOwn) {
    const std::vector<std::string> names = {
        "20261215(CH1).QDR",  "20261215(CH12).QDR",   "20261215(Gate).QDR",        "20261215(Box1).QDR",
        "20261215(CH17).QDR", "20261216(CH1).QDR",    "notadate(CH3).QDR",         "20261215(CHURCH).QDR",
        "20261215CH4).QDR",   "20261215(CH1)_2.QDR",  "20261215(Yard (east)).QDR", "2026121(CH5).QDR",
        "20261315(CH6).QDR",  "20261215(CH7).IDX",    "20261215(Lane).qdr",        "20261215(Dock)_2.QDR",
        "20261215(CH1).QDR",  "20261215(CH2)_1.QDR",  "20261215(CH2)_02.QDR",      "20261215(CH2)x.QDR",
        "20261215(CH1).qdr",  "20261215(CH9)_10.Qdr", "20261215(Yard (east))_3.QDR",
    };
    // Box1 keeps its "x"; CH17 and CHURCH are labels like any other; a day's later files
    // ("_2") and names in lower case are listed; the next day's CH1, the name that is no
    // date, a missing "(" after the date, another extension and endings the recorder never
    // makes ("_1", "_02", "x") are left out; a name given twice is listed once, and the
    // second CH1 file (".qdr") by its whole name.
    const std::vector<DayFileItem> items = DayFilesOf(names, kDay);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"CH1", "CH12", "Gate", "Box1", "CH17", "CHURCH", "CH1_2",
                                                      "Yard (east)", "Lane", "Dock_2", "20261215(CH1).qdr",
                                                      "CH9_10", "Yard (east)_3"}));
    struct Row {
        const char* text;
        const char* name;
        int camera, part;
    } rows[] = {
        {"CH1_2", "20261215(CH1)_2.QDR", 1, 2},      {"Lane", "20261215(Lane).qdr", 0, 1},
        {"Dock_2", "20261215(Dock)_2.QDR", 0, 2},    {"20261215(CH1).qdr", "20261215(CH1).qdr", 1, 1},
        {"CH9_10", "20261215(CH9)_10.Qdr", 9, 10},   {"Yard (east)_3", "20261215(Yard (east))_3.QDR", 0, 3},
    };
    for (const Row& r : rows) {
        auto it = std::find_if(items.begin(), items.end(), [&](const DayFileItem& i) { return i.text == r.text; });
        ASSERT_NE(it, items.end()) << r.text;
        EXPECT_EQ(*it, (DayFileItem{r.text, r.name, r.camera, r.part}));
    }
    EXPECT_EQ(Texts(DayFilesOf(names, kDay + 1)), std::vector<std::string>{"CH1"});
    EXPECT_TRUE(DayFilesOf({}, kDay).empty());
}

TEST(RecordListing, RowsStayUniqueWhenANameReadsLikeAnotherRow) {
    // The third file's row would be its name, which the first already shows.
    const std::vector<DayFileItem> items =
        DayFilesOf({"20261215(20261215(X).qdr).QDR", "20261215(X).QDR", "20261215(X).qdr"}, kDay);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"20261215(X).qdr", "X", "20261215(X).qdr 2"}));
    EXPECT_EQ(items[2].name, "20261215(X).qdr");
}

TEST(RecordListing, CameraNumbersOfLabels) {
    struct Row {
        const char* label;
        int camera;
    } rows[] = {{"CH1", 1}, {"CH16", 16}, {"CH17", 0}, {"CH0", 0}, {"CH01", 0}, {"CHURCH", 0},
                {"CH1a", 0}, {"CH", 0},   {"Gate", 0}, {"ch3", 0}, {"CH123", 0}};
    for (const Row& r : rows) EXPECT_EQ(LabelCameraNumber(r.label), r.camera) << r.label;
}

TEST(RecordListing, PathsPutCamerasInOrderThenTheOtherFiles) {
    const std::vector<std::string> names = {"20261215(Gate).QDR", "20261215(CH12).QDR", "20261215(CH1)_2.QDR",
                                            "20261215(CH17).QDR", "20261215(CH1).qdr",  "20261215(Box1)_2.QDR",
                                            "20261215(Box1).QDR"};
    // Camera 1's first file before its second, whatever the list's order; the other files
    // (CH17 among them) as chosen; every path its own file's name.
    EXPECT_EQ(DayFilePathsFor("/rec", DayFilesOf(names, kDay)),
              (std::vector<std::string>{"/rec/20261215(CH1).qdr", "/rec/20261215(CH1)_2.QDR",
                                        "/rec/20261215(CH12).QDR", "/rec/20261215(Gate).QDR",
                                        "/rec/20261215(CH17).QDR", "/rec/20261215(Box1)_2.QDR",
                                        "/rec/20261215(Box1).QDR"}));
    // A folder ending in "/" (the root) gets no second one.
    EXPECT_EQ(DayFilePathsFor("/", DayFilesOf({"20261215(CH2).QDR"}, kDay)),
              std::vector<std::string>{"/20261215(CH2).QDR"});
    EXPECT_TRUE(DayFilePathsFor("/rec", {}).empty());
}

}  // namespace
