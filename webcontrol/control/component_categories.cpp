/*
 * Writes component categories into the registration store: a category key whose value, named by
 * the locale in hex, holds the description, and a key under a class's "Implemented Categories".
 * Each returns S_OK or E_FAIL from the store's result.
 */
#include "webcontrol/control/component_categories.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/com/guid.h"
#include "platform/profile/registration_store.h"
#include "webcontrol/control/okarin_ids.h"

namespace okarin {

using namespace plat::com;

HRESULT CreateComponentCategory(plat::RegistrationStore& store, const GUID& catid, std::string_view description) {
    // Example: a 130-byte description is cut to 127 bytes, then further back while the byte at the
    // cut is a UTF-8 continuation byte.
    size_t n = std::min(description.size(), kMaxCategoryDescription);
    // Never leave half of a UTF-8 character behind.
    while (n > 0 && n < description.size() && (static_cast<unsigned char>(description[n]) & 0xC0) == 0x80) --n;
    char locale[16];
    std::snprintf(locale, sizeof locale, "%x", kCategoryLocale);
    const std::string key = "Component Categories\\" + GuidToString(catid);
    return store.SetValue(key, locale, description.substr(0, n)) ? S_OK : E_FAIL;
}

HRESULT RegisterCLSIDInCategory(plat::RegistrationStore& store, const GUID& clsid, const GUID& catid) {
    const std::string key = "CLSID\\" + GuidToString(clsid) + "\\Implemented Categories\\" + GuidToString(catid);
    return store.CreateKey(key) ? S_OK : E_FAIL;
}

}  // namespace okarin
