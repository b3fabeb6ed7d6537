#pragma once
// The recorded-file viewer's skin: its 800x600 background, buttons and sliders (raw RGB, ids
// as the viewer's window creates them) and its window icon.
#include <string>

namespace skingen {
void WriteViewerSkin(const std::string& folder);
}
