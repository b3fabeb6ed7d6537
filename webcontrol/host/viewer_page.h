#pragma once
// Reading a recording server's viewer page the way the host needs it, and nothing more: the
// one <object> tag that names the control by class id, and the one script statement that
// sets the control's RemoteIPAddr to the server's address. The page comes from the network
// (or a file), so everything else is refused: a second object or script, any other script
// text, an address that is not a plain host name or IPv4 address. The host never fetches or
// runs the tag's CODEBASE.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/com_types.h"

namespace okarin {

// Larger pages are refused unread.
constexpr size_t kMaxViewerPageBytes = 64 * 1024;

struct ViewerPage {
    plat::com::GUID classId;
    std::string objectId;  // the tag's ID, which the script names
    std::string address;   // what the script sets RemoteIPAddr to
};

struct ViewerPageResult {
    bool ok = false;
    std::string problem;  // why the page was refused, for the user
    ViewerPage page;
};

ViewerPageResult ParseViewerPage(std::string_view page);

// A host name (letters, digits and hyphens in dot-separated labels of 1 to 63 characters, at
// most 253 in all, no hyphen at a label's ends) or a dotted IPv4 address.
bool IsHostNameOrAddress(std::string_view text);

}  // namespace okarin
