#pragma once
// Look-ups in a compiled resource table (strings, dialog templates, menus, pictures), and the
// two modules every program has: its own resources (skin pictures) and the current resource
// module, which is the language library once it is loaded. Qt-free, so core code can read
// strings too.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/resources/resource_table.h"

namespace plat {

class ResourceModule {
public:
    // `table` must outlive the module (it is static data of the program or of a library that
    // is never unloaded).
    explicit ResourceModule(const ResourceTable* table, std::string path = {});

    const ResourceTable* table() const { return table_; }
    // File the module came from; empty for a program's own table.
    const std::string& path() const { return path_; }

    // False when there is no string of that id.
    bool LoadString(uint32_t id, std::string& out) const;
    // The string, or empty when there is none.
    std::string String(uint32_t id) const;
    const DialogTemplate* FindDialog(uint32_t id) const;
    const MenuTemplate* FindMenu(uint32_t id) const;
    // Type names compare without regard to case.
    const DataResource* FindData(std::string_view type, uint32_t id) const;

private:
    const ResourceTable* table_;
    std::string path_;
};

// The current resource module (the language library). Null before one is set.
const ResourceModule* ResourceHandle();
void SetResourceHandle(const ResourceModule* module);

// The program's own resources (skin pictures and the like). Null when the program has none.
const ResourceModule* ProgramResources();
void SetProgramResources(const ResourceModule* module);

// String `id` of the current resource module; empty when there is no module or no string.
std::string LoadResString(uint32_t id);

}  // namespace plat
