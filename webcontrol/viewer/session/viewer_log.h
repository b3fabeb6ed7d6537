#pragma once
// The viewer's log: what went wrong with a server or a reply, one line each, in
// "Okarin.log" of the data folder, instead of a box the user must close.
#include <string>

namespace okarin {

inline constexpr const char* kViewerLogFile = "Okarin.log";
void ViewerLog(const std::string& text);

}  // namespace okarin
