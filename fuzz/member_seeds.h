#pragma once
// A camera's members with settings in every list, for the seeds of the settings targets.
#include "server/channels/camera_members.h"

// Fills `m` with a little of everything each member stores: recording folders, pager, voice,
// notice and mail entries, schedule hours.
void FillMembers(CameraMembers& m);
