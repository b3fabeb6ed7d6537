// Log lines: the format, control characters, a file that cannot be opened, and many
// threads appending to one file.
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "lib/persistence/log_writer.h"
#include "temp_dir.h"

namespace {

using kova_test::ReadWholeFile;

// Points the data folder at a fresh folder and sets the clock for one test.
class LogWriterTest : public ::testing::Test {
protected:
    // Saves the caller's data folder setting, then sends every log file into this test's temporary
    // folder.
    void SetUp() override {
        const char* old = std::getenv("KOVA_DATA_DIR");
        saved_ = old ? old : "";
        setenv("KOVA_DATA_DIR", dir_.path().c_str(), 1);
        // A fixed local time makes every line's stamp 09-06-2004 09:05:03 (month, day, year), so
        // the expected text can be written out in full.
        const int64_t at = plat::MakeLocalTime(2004, 9, 6, 9, 5, 3);
        plat::SetClockForTest([at] { return plat::WallTime{at, 250}; });
    }
    void TearDown() override {
        plat::SetClockForTest({});
        setenv("KOVA_DATA_DIR", saved_.c_str(), 1);
    }
    kova_test::TempDir dir_;
    std::string saved_;
};

// Each line is the stamp, " - ", the text and CRLF; empty text still gets the stamp and separator.
TEST_F(LogWriterTest, LineFormatInLocalTime) {
    AppendLogLine("Control.log", "Start program");
    AppendLogLine("Control.log", "End program");
    EXPECT_EQ(ReadWholeFile(dir_.file("Control.log")),
              "09-06-2004 09:05:03 - Start program\r\n09-06-2004 09:05:03 - End program\r\n");
    AppendLogLine("Alarm.log", "");
    EXPECT_EQ(ReadWholeFile(dir_.file("Alarm.log")), "09-06-2004 09:05:03 - \r\n");
}

// CR, LF, tab, ESC and DEL each become '?', so the injected text cannot start a line of its own;
// "[31m" is printable and stays.
TEST_F(LogWriterTest, ControlCharactersCannotForgeLines) {
    AppendLogLine("Alarm.log", "Alarm...Name:cam\r\n09-06-2004 09:05:03 - Start program\t\x1b[31m\x7f!");
    EXPECT_EQ(ReadWholeFile(dir_.file("Alarm.log")),
              "09-06-2004 09:05:03 - Alarm...Name:cam??09-06-2004 09:05:03 - Start program??[31m?!\r\n");
    // Text beyond ASCII (UTF-8 names) is kept as it is.
    EXPECT_EQ(FormatLogLine(plat::TimeNow(), "Kamera \xc3\xa4"), "09-06-2004 09:05:03 - Kamera \xc3\xa4\r\n");
}

// Neither a missing subfolder nor a missing data folder may throw or crash; the line is simply
// dropped.
TEST_F(LogWriterTest, FileThatCannotBeOpenedLosesTheLineSilently) {
    AppendLogLine("missing-folder/Control.log", "Start program");
    setenv("KOVA_DATA_DIR", dir_.file("no-such-folder").c_str(), 1);
    AppendLogLine("Control.log", "Start program");
    EXPECT_EQ(ReadWholeFile(dir_.file("Control.log")), "");
}

using LogWriterConcurrency = LogWriterTest;

TEST_F(LogWriterConcurrency, EightThreadsKeepEveryLineWhole) {
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                   std::string(static_cast<size_t>(40 + (i % 50)), 'x');
                AppendLogLine("Remote.log", text.c_str());
            }
        });
    for (auto& th : threads) th.join();

    std::istringstream in(ReadWholeFile(dir_.file("Remote.log")));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    // getline splits at LF only, so each whole line still ends in its CR.
    while (std::getline(in, line)) {
        ++count;
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << line;
        int t = -1, i = -1, pad = 0;
        // %n stores the offset just past "line N ", so the rest of the line from pad is the
        // padding alone.
        ASSERT_EQ(std::sscanf(line.c_str(), "09-06-2004 09:05:03 - thread %d line %d %n", &t, &i, &pad), 2)
            << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[t]) << "lines of one thread keep their order";
        next[t] = i + 1;
        EXPECT_EQ(line.substr(static_cast<size_t>(pad)), std::string(static_cast<size_t>(40 + (i % 50)), 'x') + "\r");
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
