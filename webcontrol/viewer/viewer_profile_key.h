#pragma once
// Where the browser control keeps its settings (the profile of its module).
namespace okarin {
inline constexpr const char* kViewerProfileKey = "Okarin";
}
