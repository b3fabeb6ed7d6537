#pragma once
// Small skin pictures made in the test: every picture is one flat colour with its first
// column in the key colour, so the shape is everything but that column.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/resource_module.h"

namespace skin_test {

constexpr int kKeyR = 239, kKeyG = 129, kKeyB = 52;

class SkinPictures {
public:
    // Adds picture `id` of `type` made of `colours.size()` pictures of w x h, one after another.
    void Add(const std::string& type, uint32_t id, int w, int h, const std::vector<std::array<uint8_t, 3>>& colours,
             bool keyColumn = true);
    // Adds raw bytes as they are.
    void AddRaw(const std::string& type, uint32_t id, std::vector<uint8_t> bytes);
    const plat::ResourceModule* module();

private:
    std::vector<std::string> types_;
    std::vector<std::vector<uint8_t>> blobs_;
    std::vector<uint32_t> ids_;
    std::vector<plat::DataResource> data_;
    plat::ResourceTable table_{};
    std::unique_ptr<plat::ResourceModule> module_;
};

}  // namespace skin_test
