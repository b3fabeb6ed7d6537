#pragma once
// A core object for the setup sheets to edit: the English library, a set number of cameras,
// and the core gone before the test's folders.
#include <memory>

#include "core_fixture.h"
#include "ui_support.h"

namespace kova_test {

class SetupCoreTest : public DvrCoreTest {
protected:
    void StartCore(int channels) {
        UseEnglishLibrary();
        SetChannelCount(channels);
        core = MakeCore();
    }
    void TearDown() override {
        core.reset();
        DvrCoreTest::TearDown();
    }

    std::unique_ptr<CDvrCore> core;
};

}  // namespace kova_test
