#pragma once
// Asks the user for the name and password a recording server's web port wants. The password
// is typed into a masked field and is never stored.
#include <optional>
#include <string>

#include "webcontrol/host/page_fetch.h"

namespace okarin {

std::optional<Credentials> AskForCredentials(const std::string& server, bool again);

}  // namespace okarin
