#pragma once
// Helpers every setup page uses: the camera list, a still copy of a camera's frame and its
// preview in a control's rectangle, combo boxes and names filled from the language library's
// line lists, and reading and committing a camera's schedules under its settings lock (the
// camera's alarm thread reads the live objects for every frame).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The camera name rule, which a remote set follows too.
#include "server/channels/camera_names.h"

class CCamera;
class CChannelBank;
class CMotionRuleSet;
class CScheduleTable;
namespace plat {
class Dc;
class Dialog;
}

// Names of cameras 0 to g_nChannels - 1 into list box `id`; the first is selected.
void FillCameraList(plat::Dialog& dialog, int id, const CChannelBank& bank);

// The camera's current frame (320x240 bottom-up), copied under its frame lock.
std::vector<uint8_t> CopyCameraFrame(const CCamera& camera);
// Draws a frame scaled into the rectangle of control `id`.
void DrawFramePreview(plat::Dc& dc, const plat::Dialog& dialog, int id, const std::vector<uint8_t>& frame);

// Line `index` of a string whose lines each end with a line feed; empty past the end.
std::string StringLine(uint32_t stringId, int index);
// Combo `id` gets one item per line of string `stringId` and shows the first.
void FillComboLines(plat::Dialog& dialog, int id, uint32_t stringId);

// A copy of a camera's schedule, taken under the camera's settings lock.
std::unique_ptr<CScheduleTable> CloneSchedule(CCamera& camera, const CScheduleTable& live);
// Replaces the live schedule's entries by copies of the edited ones, in order, and its hour
// table by `hours` (168 values), under the camera's settings lock. The edited copy stays as
// it is, so a later commit gives the same result.
void CommitSchedule(CCamera& camera, CScheduleTable& live, const CScheduleTable& edited, const int* hours);

// A copy of a camera's motion set, taken under the camera's settings lock.
std::unique_ptr<CMotionRuleSet> CloneMotion(CCamera& camera, const CMotionRuleSet& live);
// Moves every rule and then every region of `edited` into `live` (emptied first), under the
// camera's settings lock; `edited` is left empty.
void CommitMotion(CCamera& camera, CMotionRuleSet& live, CMotionRuleSet& edited);
// The entry of combo box or list `id` that begins with `prefix` (no case), searched as the
// lists themselves search: from the second entry on, wrapping to the first; -1 when none.
int FindItemPrefix(const plat::Dialog& dialog, int id, const std::string& prefix);
// The decimal number a text begins with (after blanks); `fallback` when it has none.
int LeadingNumber(const std::string& text, int fallback);

// The channel lists of the program sheet: one line per camera (0 to g_nChannels - 1), then
// the title channel and the playback channel (16, 17).
int ChannelListLines();
int ChannelOfLine(int line);
// Fills check list `id` with those lines, each ticked as `ticked(channel)` says, and selects
// the first line.
void FillChannelCheckList(plat::Dialog& dialog, int id, const CChannelBank& bank, const std::function<bool(int)>& ticked);
// Ticks or clears every line of check list `id`.
void SetAllChecks(plat::Dialog& dialog, int id, bool checked);

