/*
 * Builds an in-memory resource module from pictures that the tests describe. Add lays out
 * flat-colour RGB pictures with an optional key column, AddRaw stores bytes as given, and module()
 * wraps everything added so far in one resource table. Adding anything drops the module built
 * before, so module() must be called again after the last Add.
 */
#include "skin_fixture.h"


namespace skin_test {

// Bytes run picture after picture, row after row, three per pixel; three 10 x 6 colours make 540
// bytes, column 0 of each row in the key colour when keyColumn is set.
void SkinPictures::Add(const std::string& type, uint32_t id, int w, int h,
                       const std::vector<std::array<uint8_t, 3>>& colours, bool keyColumn) {
    std::vector<uint8_t> bytes;
    for (const auto& c : colours)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool key = keyColumn && x == 0;
                bytes.push_back(key ? kKeyR : c[0]);
                bytes.push_back(key ? kKeyG : c[1]);
                bytes.push_back(key ? kKeyB : c[2]);
            }
    AddRaw(type, id, std::move(bytes));
}

void SkinPictures::AddRaw(const std::string& type, uint32_t id, std::vector<uint8_t> bytes) {
    types_.push_back(type);
    blobs_.push_back(std::move(bytes));
    ids_.push_back(id);
    // Destroys the module built before, so any pointer an earlier module() call returned dangles
    // after this.
    module_.reset();
}

// Rebuilds the entry list and table from the stored vectors on every call; the returned pointer
// lasts until the next Add, AddRaw or module() call.
const plat::ResourceModule* SkinPictures::module() {
    data_.clear();
    for (size_t i = 0; i < blobs_.size(); ++i)
        data_.push_back({types_[i].c_str(), ids_[i], 0, 0, blobs_[i].data(), blobs_[i].size()});
    table_ = {plat::kResourceTableVersion, nullptr, 0, nullptr, 0, nullptr, 0, data_.data(),
              static_cast<uint32_t>(data_.size())};
    module_ = std::make_unique<plat::ResourceModule>(&table_);
    return module_.get();
}

}  // namespace skin_test
