#pragma once
// VARIANT helpers for the subset the layer carries (empty, 32-bit integer, BSTR).
#include "platform/com/com_types.h"

namespace plat::com {

void VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR) and leaves it empty.
HRESULT VariantClear(VARIANT* v);

}  // namespace plat::com
