/*
 * Gives each server test a private data folder through KOVA_DATA_DIR and an empty server profile.
 * SetUp saves the old folder and g_nChannels before changing them, and TearDown restores both
 * afterwards.
 */
#include "server_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/profile/profile.h"
#include "server/core/dvr_core.h"
#include "server/capture/capture_card_set.h"

namespace kova_test {

void ServerTest::SetUp() {
    const char* old = std::getenv("KOVA_DATA_DIR");
    savedDataDir_ = old ? old : "";
    setenv("KOVA_DATA_DIR", data_.path().c_str(), 1);
    savedChannels_ = g_nChannels;
    // Deleting the profile folder before the test keeps settings left by an earlier test from
    // reaching this one.
    std::filesystem::remove_all(std::filesystem::path(plat::Profile::ConfigRoot()) / ServerProfileKey());
}

void ServerTest::TearDown() {
    std::filesystem::remove_all(std::filesystem::path(plat::Profile::ConfigRoot()) / ServerProfileKey());
    // If the variable was unset before, it is now set to an empty string.
    setenv("KOVA_DATA_DIR", savedDataDir_.c_str(), 1);
    g_nChannels = savedChannels_;
}

std::string ServerTest::ProfilePath() const { return plat::Profile(ServerProfileKey()).path(); }

void SetChannelCount(int channels) { g_nChannels = channels; }

}  // namespace kova_test
