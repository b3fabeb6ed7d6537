#include "server/net/remote_settings_rules.h"

#include <algorithm>

#include "platform/base/text.h"

namespace {

// A one-line field holds no line break, and no other control byte can be typed into one.
bool IsOneLine(const std::string& text) { return std::none_of(text.begin(), text.end(), plat::IsControlByte); }

// The hour grid and the entry check boxes give on (1) or off (0); only 1 turns a schedule on.
void ClampSchedule(CScheduleTable& schedule) {
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) schedule.SetHour(d, h, CScheduleTable::IsOn(schedule.GetHour(d, h)) ? 1 : 0);
    for (const auto& entry : schedule.Entries()) entry->value = CScheduleTable::IsOn(entry->value) ? 1 : 0;
}

// The rule dialog offers "and" and "or"; the sensitivity slider runs 0 to 100.
void ClampMotion(CMotionRuleSet& motion) {
    for (const auto& rule : motion.Rules()) rule->type = rule->type == MotionRule::kOr ? MotionRule::kOr : MotionRule::kAnd;
    for (const auto& region : motion.Regions())
        region->sensitivity = std::clamp(region->sensitivity, 0, MotionRegion::kMaxSensitivity);
}

}  // namespace

bool ApplySetupScreenRules(CameraMembers& members, CameraBlobValues& values, std::string* reason) {
    // The alarm page's border box, the recording page's two pairs of radio buttons.
    values.alarmBorder = values.alarmBorder ? 1 : 0;
    RecorderSettings recorder = members.recorder.GetSettings();
    recorder.continuous = recorder.continuous ? 1 : 0;
    recorder.storageMode = recorder.storageMode ? 1 : 0;
    members.recorder.SetSettings(recorder);

    ClampSchedule(members.alarmSchedule);
    ClampSchedule(members.recordSchedule);
    ClampMotion(members.alarmMotion);
    ClampMotion(members.recordMotion);

    // A job that is off brings only its flag: the rest of the scratch job is not this set's
    // (an earlier set's, refused perhaps), so only the jobs that are on are checked.
    if (members.pagerJob.IsEnabled())
        for (const PagerEntry& entry : members.pagerJob.GetSettings().entries)
            if (!CPagerAlertJob::CanDial(entry)) {
                *reason = "a pager number or code holds more than dialling characters or is too long";
                return false;
            }
    bool oneLine = true;
    if (members.mailJob.IsEnabled()) {
        const MailAlertSettings mail = members.mailJob.GetSettings();
        oneLine = IsOneLine(mail.server) && IsOneLine(mail.sender);
        for (const std::string& to : mail.recipients) oneLine = oneLine && IsOneLine(to);
    }
    if (members.alarmNotifyJob.IsEnabled())
        for (const NoticeHost& host : members.alarmNotifyJob.GetSettings().hosts) oneLine = oneLine && IsOneLine(host.host);
    if (!oneLine) {
        *reason = "a mail or notice host or address holds a line break or another control character";
        return false;
    }
    return true;
}
