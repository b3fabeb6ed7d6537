// The real reboot request; linked into the programs only.
#include "platform/base/reboot.h"

// Filled in with the process helpers (spawn by argument vector, no shell).
