#pragma once
// A core object without capture devices or main window, over the test's own data folder
// and profile, with its settings blob as bytes.
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "server/core/dvr_core.h"
#include "server/services/server_services.h"
#include "server_fixture.h"

namespace kova_test {

class DvrCoreTest : public ServerTest {
protected:
    std::unique_ptr<CDvrCore> MakeCore() {
        return MakeServerCore(nullptr, buffer_, ServerProfileKey());
    }
    std::string Saved(CDvrCore& core) {
        std::vector<uint8_t> bytes(CDvrCore::kMaxConfigBytes);
        const int n = core.Save(bytes.data(), bytes.size());
        EXPECT_GT(n, 0);
        return std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(std::max(n, 0)));
    }
    static int LoadBytes(CDvrCore& core, const std::string& bytes) {
        return core.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    plat::BackBuffer buffer_;
};

}  // namespace kova_test
