#pragma once
// Each test gets its own registration store (XDG_CONFIG_HOME of its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace kova_test {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        saved_ = saved ? saved : "";
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }

    TempDir config_;
    std::string saved_;
};

}  // namespace kova_test
