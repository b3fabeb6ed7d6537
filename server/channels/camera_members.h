#pragma once
// The nine persistent members of a camera, in the order of the camera's settings blob. The
// camera owns one set; a blob is checked on a shared set first (CameraSettingsBlob).
#include <array>

#include "lib/models/motion_rule_set.h"
#include "server/recording/recorder.h"
#include "lib/models/schedule_table.h"
#include "lib/alerts/alarm_notify_job.h"
#include "lib/alerts/mail_alert_job.h"
#include "lib/alerts/pager_alert_job.h"
#include "lib/alerts/voice_dial_alarm.h"

struct CameraMembers {
    static constexpr int kCount = 9;

    explicit CameraMembers(CAlarmNotifyJob::NameSource cameraName = {}) : alarmNotifyJob(std::move(cameraName)) {}
    CameraMembers(const CameraMembers&) = delete;
    CameraMembers& operator=(const CameraMembers&) = delete;

    CRecorder recorder;
    CPagerAlertJob pagerJob;
    CVoiceDialAlarm voiceCallJob;
    CAlarmNotifyJob alarmNotifyJob;
    CScheduleTable alarmSchedule;
    CMotionRuleSet alarmMotion;
    CScheduleTable recordSchedule;
    CMotionRuleSet recordMotion;
    CMailAlertJob mailJob;

    std::array<CPersistent*, kCount> InBlobOrder() {
        return {&recorder,      &pagerJob,    &voiceCallJob,   &alarmNotifyJob, &alarmSchedule,
                &alarmMotion,   &recordSchedule, &recordMotion, &mailJob};
    }
    // Stop empties what Load appends to; Start resets run-time state.
    void StopAll() {
        for (CPersistent* m : InBlobOrder()) m->Stop();
    }
    void StartAll() {
        for (CPersistent* m : InBlobOrder()) m->Start();
    }
};
