// The heartbeat file bytes and the counter rule.
#include <cstdlib>

#include "server/app/heartbeat.h"
#include "temp_dir.h"

namespace {

using kova_test::ReadWholeFile;

TEST(Heartbeat, FileHoldsFourBytes) {
    kova_test::TempDir dir;
    const char* old = std::getenv("KOVA_DATA_DIR");
    const std::string saved = old ? old : "";
    setenv("KOVA_DATA_DIR", dir.path().c_str(), 1);
    struct {
        int value;
        std::string bytes;
    } cases[] = {
        {10, std::string("10\0\0", 4)},
        {999, std::string("999\0", 4)},
        {5000, "5000"},
        {0, std::string("0\0\0\0", 4)},
        {12345, "1234"},  // never more than four bytes
    };
    for (const auto& c : cases) {
        WriteHeartbeat(c.value);
        EXPECT_EQ(ReadWholeFile(dir.file("KOVA.txt")), c.bytes) << c.value;
    }
    // A data folder that does not exist: nothing happens, nothing fails.
    setenv("KOVA_DATA_DIR", dir.file("missing").c_str(), 1);
    WriteHeartbeat(10);
    setenv("KOVA_DATA_DIR", saved.c_str(), 1);
}

TEST(Heartbeat, CounterWrapsAfter4991Writes) {
    HeartbeatCounter counter;
    int written = counter.Start();  // the write at start is the first
    EXPECT_EQ(written, 10);
    for (int i = 2; i <= 4991; ++i) written = counter.Beat();
    EXPECT_EQ(written, 5000);
    EXPECT_EQ(counter.Beat(), 10);
    EXPECT_EQ(counter.Beat(), 11);
    EXPECT_EQ(counter.End(), 0);
    EXPECT_EQ(counter.value(), 0);
}

}  // namespace
