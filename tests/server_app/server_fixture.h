#pragma once
// Each test gets its own data folder (KOVA_DATA_DIR) and an empty server profile.
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace kova_test {

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server's profile file and a file of the data folder.
    std::string ProfilePath() const;
    std::string DataFile(const std::string& name) const { return data_.file(name); }
    std::string Log() const { return ReadWholeFile(DataFile("Control.log")); }

    TempDir data_;
    std::string savedDataDir_;
    int savedChannels_ = 0;
};

// Sets g_nChannels for tests of the core without capture devices.
void SetChannelCount(int channels);

}  // namespace kova_test
