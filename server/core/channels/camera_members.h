#pragma once
// The nine persistent members of a camera, in the order of the camera's settings blob. The
// camera owns one set; a blob is checked on a shared set first (CameraSettingsBlob).
#include <array>

#include "server/core/motion_rule_set.h"
#include "server/core/recorder.h"
#include "server/core/schedule_table.h"
#include "server/services/alarm_notify_job.h"
#include "server/services/mail_alert_job.h"
#include "server/services/pager_alert_job.h"
#include "server/services/voice_dial_alarm.h"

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
