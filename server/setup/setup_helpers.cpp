/*
 * Fills setup controls from the channel bank and from the language library's line-feed-separated
 * strings, copies and draws camera frames, and parses list texts. It also clones or commits a
 * camera's schedule and motion settings while holding the camera's recursive settings lock. A page
 * edits the clone, and a commit replaces the live object's contents in one locked step.
 */
#include "server/setup/setup_helpers.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "lib/models/motion_rule_set.h"
#include "lib/models/schedule_table.h"
#include "platform/base/files.h"
#include "platform/draw/dc.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "server/channels/channel_count.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "lib/dayfiles/day_file_name.h"

// A camera the bank returns null for gets no item, so item positions match camera numbers only
// while every camera exists.
void FillCameraList(plat::Dialog& dialog, int id, const CChannelBank& bank) {
    dialog.ResetItems(id);
    for (int i = 0; i < g_nChannels; ++i)
        if (const CCamera* camera = bank.GetCamera(i)) dialog.AddItemString(id, camera->GetName());
    dialog.SetCurSel(id, 0);
}

std::vector<uint8_t> CopyCameraFrame(const CCamera& camera) {
    CCamera::FrameView view = camera.GetFrame();
    return std::vector<uint8_t>(view.data(), view.data() + CCamera::kFrameBytes);
}

void DrawFramePreview(plat::Dc& dc, const plat::Dialog& dialog, int id, const std::vector<uint8_t>& frame) {
    plat::Rect r = dialog.GetDlgItemRect(id);
    // A zero-size control or a vector shorter than kFrameBytes draws nothing.
    if (r.IsEmpty() || frame.size() < static_cast<size_t>(CCamera::kFrameBytes)) return;
    dc.StretchDib(r, CCamera::kWidth, CCamera::kHeight, frame.data());
}

std::string StringLine(uint32_t stringId, int index) {
    std::string text = plat::LoadResString(stringId);
    size_t begin = 0;
    // Skips `index` line feeds: for "a\nb\n", index 1 starts at 2 and gives "b"; index 2 starts at
    // 4, the end, and gives empty.
    for (int i = 0; i < index; ++i) {
        size_t lf = text.find('\n', begin);
        if (lf == std::string::npos) return {};
        begin = lf + 1;
    }
    if (begin >= text.size()) return {};
    return text.substr(begin, text.find('\n', begin) - begin);
}

void FillComboLines(plat::Dialog& dialog, int id, uint32_t stringId) {
    dialog.ResetItems(id);
    std::string text = plat::LoadResString(stringId);
    size_t begin = 0;
    // A trailing line feed adds no empty item, so "a\nb\n" gives two items, and an empty string
    // gives none.
    while (begin < text.size()) {
        size_t lf = text.find('\n', begin);
        dialog.AddItemString(id, text.substr(begin, lf - begin));
        if (lf == std::string::npos) break;
        begin = lf + 1;
    }
    dialog.SetCurSel(id, 0);
}

std::unique_ptr<CScheduleTable> CloneSchedule(CCamera& camera, const CScheduleTable& live) {
    std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
    return live.Clone();
}

void CommitSchedule(CCamera& camera, CScheduleTable& live, const CScheduleTable& edited, const int* hours) {
    std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
    // The lock is held from the removal through the last hour, so anyone taking it never sees a
    // part-filled table.
    live.RemoveAllEntries();
    for (const auto& e : edited.Entries()) live.AddEntry(e->Clone());
    // The index runs day by day: i = 30 sets day 1, hour 6.
    for (int i = 0; i < CScheduleTable::kHours; ++i) live.SetHour(i / 24, i % 24, hours[i]);
}

std::unique_ptr<CMotionRuleSet> CloneMotion(CCamera& camera, const CMotionRuleSet& live) {
    std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
    return live.Clone();
}

void CommitMotion(CCamera& camera, CMotionRuleSet& live, CMotionRuleSet& edited) {
    std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
    live.TakeContentsOf(edited);
}

int FindItemPrefix(const plat::Dialog& dialog, int id, const std::string& prefix) {
    const int count = dialog.GetItemCount(id);
    for (int k = 1; k <= count; ++k) {
        // With 3 items, i runs 1, 2, 0; an empty list skips the loop and gives -1.
        const int i = k % count;
        const std::string item = dialog.GetItemText(id, i);
        if (item.size() >= prefix.size() && plat::EqualNoCase(std::string_view(item).substr(0, prefix.size()), prefix))
            return i;
    }
    return -1;
}

int LeadingNumber(const std::string& text, int fallback) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[i]))) return fallback;
    long value = 0;
    // Reading stops once the value reaches 1,000,000: "12345678" gives 1234567, and " 42abc" gives
    // 42.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int>(value);
}

int ChannelListLines() { return g_nChannels + 2; }

int ChannelOfLine(int line) { return line < g_nChannels ? line : CChannelBank::kCaptureCameras + (line - g_nChannels); }

void FillChannelCheckList(plat::Dialog& dialog, int id, const CChannelBank& bank, const std::function<bool(int)>& ticked) {
    dialog.ResetItems(id);
    for (int line = 0; line < ChannelListLines(); ++line) {
        const int channel = ChannelOfLine(line);
        const CCamera* camera = bank.GetCamera(channel);
        // A missing camera still gets a line, with an empty name, so lines stay aligned with
        // ChannelOfLine.
        plat::AddCheckItem(dialog, id, camera ? camera->GetName() : std::string(), ticked(channel));
    }
    dialog.SetCurSel(id, 0);
}

void SetAllChecks(plat::Dialog& dialog, int id, bool checked) {
    for (int i = 0; i < dialog.GetItemCount(id); ++i) plat::SetItemChecked(dialog, id, i, checked);
}

