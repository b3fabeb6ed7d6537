// The background file writer: the file ends with the latest contents posted, a write never
// runs on the poster's thread, and what is queued when it goes is still written.
#include "platform/base/latest_file_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace {

TEST(LatestFileWriterConcurrency, TheFileEndsWithTheLatestPostAndFlushWaitsForIt) {
    kova_test::TempDir dir;
    const std::string path = dir.file("settings.bin");
    std::atomic<int> writes{0};
    const std::thread::id poster = std::this_thread::get_id();
    std::atomic<bool> onPoster{false};
    // The callback runs once per finished write. It checks the path and result of each write, and
    // it records any write that ran on the posting thread, which must never happen.
    plat::LatestFileWriter writer([&](const std::string& written, plat::FileWrite result) {
        EXPECT_EQ(written, path);
        EXPECT_EQ(result, plat::FileWrite::kWritten);
        if (std::this_thread::get_id() == poster) onPoster = true;
        ++writes;
    });
    constexpr int kPosts = 200;
    std::atomic<bool> posting{true};
    // A second thread calls Flush in a tight loop for as long as posting goes on. This runs Flush
    // at the same time as Post, and every one of those flushes must succeed.
    std::thread flusher([&] {
        while (posting) EXPECT_TRUE(writer.Flush());
    });
    for (int i = 0; i < kPosts; ++i) {
        writer.Post(path, "contents " + std::to_string(i));
        // The test flushes after posts 0, 50, 100 and 150, and the file must then hold exactly
        // that post's text. The flush does not wait for any later post.
        if (i % 50 == 0) {
            // A flush covers every post before it.
            ASSERT_TRUE(writer.Flush());
            EXPECT_EQ(kova_test::ReadWholeFile(path), "contents " + std::to_string(i));
        }
    }
    posting = false;
    flusher.join();
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(kova_test::ReadWholeFile(path), "contents " + std::to_string(kPosts - 1));
    // The four checkpoint flushes and the final one each see different contents, so at least five
    // writes happened. Posts queued together collapse into one write, so there are never more
    // writes than posts.
    EXPECT_GE(writes.load(), 5);
    EXPECT_LE(writes.load(), kPosts) << "posts queued together are written once";
    EXPECT_FALSE(onPoster);
}

TEST(LatestFileWriterTest, WhatIsQueuedWhenItGoesIsWrittenAndAFailureIsReported) {
    kova_test::TempDir dir;
    const std::string path = dir.file("settings.bin");
    std::string failedPath;
    {
        plat::LatestFileWriter writer([&](const std::string& written, plat::FileWrite result) {
            if (result != plat::FileWrite::kWritten) failedPath = written;
        });
        // The folder does not exist, so the write fails. Flush reports false, and the callback
        // stores the failing path.
        writer.Post(dir.file("missing/settings.bin"), "lost");
        EXPECT_FALSE(writer.Flush());
        writer.Post(path, "first");
        // Both posts may still be queued when the writer goes out of scope at the closing brace.
        // The file must still end up holding "last".
        writer.Post(path, "last");
    }
    EXPECT_EQ(failedPath, dir.file("missing/settings.bin"));
    EXPECT_EQ(kova_test::ReadWholeFile(path), "last");
}

}  // namespace
