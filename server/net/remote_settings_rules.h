#pragma once
// The checks and clamps of the local setup screens, for a camera's settings that come from a
// remote setter instead: what a screen cannot produce is brought to what it would show (a
// choice of two becomes one of the two, a slider's value its range), and what a screen
// refuses on OK is refused (a pager number of other than dialling characters, a line break
// inside a mail or notice host or address, which no one-line field can hold). Nothing the
// screens accept is refused. Qt-free; works on a scratch set of members.
#include <string>

#include "server/channels/camera_members.h"
#include "server/channels/camera_settings_blob.h"

// Brings `members` and `values` to what the screens allow; false, with the reason fit for a
// log line, for a setting the screens refuse (the others may be changed then already).
bool ApplySetupScreenRules(CameraMembers& members, CameraBlobValues& values, std::string* reason);
