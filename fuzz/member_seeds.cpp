/*
 * Fills one CameraMembers with sample entries, so the settings targets' seeds carry non-empty
 * lists. Each job is enabled before its settings are given.
 */
#include "fuzz/member_seeds.h"

void FillMembers(CameraMembers& m) {
    // Starts from the recorder's current settings, so fields not set here keep their values.
    RecorderSettings rec = m.recorder.GetSettings();
    rec.enabled = 1;
    rec.continuous = 1;
    rec.frameRate = 4;
    rec.folders = {"/srv/rec", "/mnt/b"};
    m.recorder.SetSettings(rec);

    m.pagerJob.SetEnabled(true);
    m.pagerJob.SetSettings({"modem0", {{"5551234", "12", "34"}, {"5550000", "9", ""}}});
    m.voiceCallJob.SetEnabled(true);
    m.voiceCallJob.SetSettings({"modem1", {{"5559876", "/srv/clips/alarm.wav"}}});
    m.alarmNotifyJob.SetEnabled(true);
    m.alarmNotifyJob.SetSettings({{{"desk.example", 3}, {"10.0.0.2", 0}}});
    m.mailJob.SetEnabled(true);
    m.mailJob.SetSettings({"mail.example", "kova@example", {"guard@example", "chief@example"}});

    // Every day of the week gets one alarm hour and one recording hour.
    for (int day = 0; day < 7; ++day) {
        m.alarmSchedule.SetHour(day, 22, 1);
        m.recordSchedule.SetHour(day, 8, 1);
    }
}
