/*
 * Resets variants to the empty state; clearing first frees an owned BSTR, so only BSTR variants
 * release memory.
 */
#include "platform/com/variant.h"

#include "platform/com/bstr.h"

namespace plat::com {

void VariantInit(VARIANT* v) {
    if (!v) return;
    *v = VARIANT();
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_POINTER;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    *v = VARIANT();
    return S_OK;
}

}  // namespace plat::com
