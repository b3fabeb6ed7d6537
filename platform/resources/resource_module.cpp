/*
 * Wraps a compiled resource table in look-ups and keeps two process-wide module pointers. Strings
 * are found by binary search over ids, which relies on the table's strings being sorted by
 * ascending id. Dialogs, menus and data are found by a linear scan that returns the first match.
 * The two atomics hold borrowed pointers: setting one takes no ownership, so a module must stay
 * alive while it is set, and LoadResString reads through whichever module was stored last.
 */
#include "platform/resources/resource_module.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>

namespace plat {

ResourceModule::ResourceModule(const ResourceTable* table, std::string path)
    : table_(table), path_(std::move(path)) {}

bool ResourceModule::LoadString(uint32_t id, std::string& out) const {
    // A null table or an empty string array gives false without touching the array.
    if (!table_ || table_->stringCount == 0) return false;
    const StringEntry* begin = table_->strings;
    const StringEntry* end = begin + table_->stringCount;
    // The first entry whose id is not below `id`. With ids 10, 20 and 30, id 20 stops at the
    // middle entry; id 25 stops at 30, which the next check rejects.
    const StringEntry* it =
        std::lower_bound(begin, end, id, [](const StringEntry& e, uint32_t v) { return e.id < v; });
    if (it == end || it->id != id) return false;
    out = it->text;
    return true;
}

std::string ResourceModule::String(uint32_t id) const {
    std::string s;
    // The result is ignored on purpose: a missing string leaves `s` empty.
    LoadString(id, s);
    return s;
}

const DialogTemplate* ResourceModule::FindDialog(uint32_t id) const {
    if (!table_) return nullptr;
    for (uint32_t i = 0; i < table_->dialogCount; ++i)
        if (table_->dialogs[i].id == id) return &table_->dialogs[i];
    return nullptr;
}

const MenuTemplate* ResourceModule::FindMenu(uint32_t id) const {
    if (!table_) return nullptr;
    for (uint32_t i = 0; i < table_->menuCount; ++i)
        if (table_->menus[i].id == id) return &table_->menus[i];
    return nullptr;
}

const DataResource* ResourceModule::FindData(std::string_view type, uint32_t id) const {
    if (!table_) return nullptr;
    for (uint32_t i = 0; i < table_->dataCount; ++i) {
        const DataResource& d = table_->data[i];
        // Lengths are compared first so the match is whole: "BIT" never matches "BITMAP", although
        // strncasecmp over three characters alone would.
        if (d.id == id && type.size() == strlen(d.type) && strncasecmp(d.type, type.data(), type.size()) == 0)
            return &d;
    }
    return nullptr;
}

namespace {
// Atomic so that one thread can set a module while another reads it; the pointers are borrowed,
// never freed here.
std::atomic<const ResourceModule*> g_resourceHandle{nullptr};
std::atomic<const ResourceModule*> g_programResources{nullptr};
}  // namespace

const ResourceModule* ResourceHandle() { return g_resourceHandle.load(); }
void SetResourceHandle(const ResourceModule* module) { g_resourceHandle.store(module); }
const ResourceModule* ProgramResources() { return g_programResources.load(); }
void SetProgramResources(const ResourceModule* module) { g_programResources.store(module); }

std::string LoadResString(uint32_t id) {
    const ResourceModule* m = ResourceHandle();
    return m ? m->String(id) : std::string();
}

}  // namespace plat
