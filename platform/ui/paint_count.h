#pragma once
// How many paints the program's windows have done: shows from outside (tests, diagnostics)
// that the user-interface thread still draws while other work loads the program. UI thread.
#include <cstdint>

namespace plat {

uint64_t PaintsDone();

}  // namespace plat
