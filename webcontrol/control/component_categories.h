#pragma once
// Component categories in the registration store: a category with its description, and a
// class marked as implementing one.
#include <string_view>

#include "platform/com/com_types.h"

namespace plat {
class RegistrationStore;
}

namespace okarin {

// Longer descriptions are cut to this many bytes (at a character boundary).
constexpr size_t kMaxCategoryDescription = 127;

plat::com::HRESULT CreateComponentCategory(plat::RegistrationStore& store, const plat::com::GUID& catid,
                                           std::string_view description);
plat::com::HRESULT RegisterCLSIDInCategory(plat::RegistrationStore& store, const plat::com::GUID& clsid,
                                           const plat::com::GUID& catid);

}  // namespace okarin
