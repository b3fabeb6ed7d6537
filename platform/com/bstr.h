#pragma once
// Strings that cross component interfaces. A BSTR points at UTF-8 text that ends with a NUL
// and is preceded by its byte length (32 bits). Only this library allocates and frees them,
// so every shared object that links it agrees on the allocator. Null stands for "".
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/com_types.h"

namespace plat::com {

BSTR SysAllocString(const OLECHAR* text);
// `length` bytes of `text` (which may be null: the string is then zero-filled).
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
BSTR SysAllocString(std::string_view text);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
// The text of a BSTR ("" for null).
std::string BstrToString(BSTR text);

// Memory handed between components (PROPPAGEINFO texts, CAUUID arrays).
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);
OLECHAR* CoTaskStrDup(std::string_view text);

// Number of BSTRs allocated and not yet freed, by every module of the process.
size_t LiveBstrCount();

}  // namespace plat::com
