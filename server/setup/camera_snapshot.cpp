/*
 * Saves each camera's nine members as byte copies together with its alarm fields, and later loads
 * them back in the same order; both steps run under the camera's settings lock.
 */
#include "server/setup/camera_snapshot.h"

#include <array>
#include <mutex>

#include "lib/persistence/log_writer.h"
#include "server/channels/channel_count.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"

namespace {

// Save buffers start at 64 KiB and double up to 1 MiB, which gives five tries: 64, 128, 256, 512
// and 1024 KiB.
constexpr size_t kFirstCapacity = 64 * 1024;
constexpr size_t kMaxCapacity = 1 << 20;

// This order fixes the index of each saved member, and Take and Restore both walk it, so the
// entries line up.
std::array<CPersistent*, 9> Members(CCamera& c) {
    return {&c.GetRecorder(),      &c.GetPagerJob(),    &c.GetVoiceCallJob(),     &c.GetAlarmNotifyJob(),
            &c.GetAlarmSchedule(), &c.GetAlarmMotion(), &c.GetRecordSchedule(),   &c.GetRecordMotion(),
            &c.GetMailJob()};
}

std::vector<uint8_t> SaveMember(CPersistent& member) {
    for (size_t capacity = kFirstCapacity; capacity <= kMaxCapacity; capacity *= 2) {
        std::vector<uint8_t> bytes(capacity);
        const int used = member.Save(bytes.data(), bytes.size());
        // A result above zero is the byte count to keep. Anything else retries with twice the
        // room, and after the 1 MiB try an empty vector marks the failure.
        if (used > 0) {
            bytes.resize(static_cast<size_t>(used));
            return bytes;
        }
    }
    return {};
}

}  // namespace

void CCameraSnapshot::Take(CChannelBank& bank) {
    // A new Take drops any earlier copy.
    saved_.clear();
    for (int i = 0; i < g_nChannels; ++i) {
        CCamera* camera = bank.GetCamera(i);
        // Missing cameras are skipped, so saved_ holds only the cameras that exist.
        if (!camera) continue;
        Saved s;
        s.camera = camera;
        std::lock_guard<std::recursive_mutex> hold(camera->SettingsLock());
        for (CPersistent* m : Members(*camera)) s.members.push_back(SaveMember(*m));
        s.border = camera->GetAlarmBorder();
        s.interval = camera->GetAlarmInterval();
        s.sound = camera->GetAlarmSound();
        s.soundFile = camera->GetSoundFile();
        saved_.push_back(std::move(s));
    }
}

void CCameraSnapshot::Restore() {
    for (Saved& s : saved_) {
        CCamera& camera = *s.camera;
        std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
        const auto members = Members(camera);
        for (size_t i = 0; i < members.size(); ++i) {
            const std::vector<uint8_t>& bytes = s.members[i];
            // An empty copy means the save failed. That member stays as edited and a line is
            // logged, while the camera's other members are still restored.
            if (bytes.empty()) {
                AppendLogLine("Control.log", ("Setup cancelled: a setting of " + camera.GetName() +
                                              " could not be kept and stays as edited.").c_str());
                continue;
            }
            // Stop empties what Load appends; Start resets the run-time state.
            members[i]->Stop();
            members[i]->Load(bytes.data(), bytes.size());
            members[i]->Start();
        }
        camera.SetAlarmBorder(s.border);
        camera.SetAlarmInterval(s.interval);
        camera.SetAlarmSound(s.sound);
        camera.SetSoundFile(s.soundFile);
    }
}
