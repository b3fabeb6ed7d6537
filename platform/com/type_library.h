#pragma once
// Type libraries as text, and their registration. A component module carries its type
// library as a text resource (or a ".tlb" text file beside it):
//
//   library <name>
//   libid {...}
//   version <major>.<minor>
//   lcid <number, 0x... allowed>
//   helpstring "<text>"
//   helpfile "<text>"
//   dispinterface <name> {...} "<help string>"
//     method <name> <dispid>
//     property <name> <dispid> <type>
//   end
//   coclass <name> {...} "<help string>" [flag...]
//     default <interface>
//     source <interface>
//   end
//
// One statement a line; '#' starts a comment line. Anything else makes the text unreadable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_types.h"

namespace plat {
class RegistrationStore;
}

namespace plat::com {

struct TypeLibMember {
    std::string name;
    DISPID id = 0;
    bool property = false;
    std::string type;
};

struct TypeLibItem {
    bool coclass = false;
    std::string name;
    GUID guid;
    std::string helpString;
    std::vector<std::string> flags;
    std::vector<TypeLibMember> members;
    std::vector<std::string> interfaces;  // coclass: "default <name>", "source <name>"
};

struct TypeLibrary {
    std::string name;
    GUID libid;
    uint16_t major = 0, minor = 0;
    LCID lcid = 0;
    std::string helpString;
    std::string helpFile;
    std::vector<TypeLibItem> items;
};

// Texts larger than this are refused unread.
constexpr size_t kMaxTypeLibraryText = 64 * 1024;

std::optional<TypeLibrary> ParseTypeLibrary(std::string_view text);

// The platform's key for type libraries of this build.
constexpr const char kTypeLibPlatform[] = "linux64";

// Writes TypeLib\{libid}\<major>.<minor> (help string), its FLAGS, HELPDIR and
// 0\linux64 = `modulePath` (registered language-neutral: the library's texts are
// English only). S_OK, or E_FAIL when the store cannot be written.
HRESULT RegisterTypeLibrary(RegistrationStore& store, const TypeLibrary& library,
                            const std::string& modulePath, const std::string& helpFolder);

}  // namespace plat::com

// Removes one version of a registered type library from the user's store (the version's key,
// and the library's key when no version is left). Exported by name so that a module can look
// it up at run time as it would in the system's automation library.
extern "C" plat::com::HRESULT UnRegisterTypeLib(const plat::com::GUID* libid, uint16_t major,
                                                uint16_t minor, plat::com::LCID lcid, int syskind);
