#include "server/channels/camera_settings_blob.h"

#include <memory>
#include <mutex>

#include "lib/persistence/blob.h"

namespace {

constexpr int kTextKey = 0;

// Member blobs of the enabled camera come first, in this order, then these settings.
bool ReadValues(BlobReader& in, CameraBlobValues& v) {
    int color = 0;
    if (!in.ReadInt(v.alarmBorder) ||
        !in.ReadIntClamped(v.alarmInterval, CameraBlobValues::kMinAlarmInterval, CameraBlobValues::kMaxAlarmInterval) ||
        !in.ReadString(v.name, CameraBlobValues::kMaxText, kTextKey) || !in.ReadInt(color) ||
        !in.ReadInt(v.alarmSound))
        return false;
    v.color = static_cast<uint32_t>(color);
    v.soundFile.clear();
    if (v.alarmSound != 0 && !in.ReadString(v.soundFile, CameraBlobValues::kMaxText, kTextKey)) return false;
    return in.ReadInt(v.shown);
}

// One set of members that only checks blobs, shared by every camera: a recorder holds
// megabytes of buffers, too much to make for each blob checked. Stopped before each use, it
// holds nothing that Load appends to, exactly like a camera's own members once stopped, so
// what it takes the camera's members take too.
struct BlobChecker {
    std::mutex lock;
    CameraMembers members;
};

BlobChecker& Checker() {
    static BlobChecker checker;
    return checker;
}

}  // namespace

int CameraSettingsBlob::Parse(const uint8_t* data, size_t size) { return Parse(data, size, {}); }

int CameraSettingsBlob::Parse(const uint8_t* data, size_t size,
                              const std::function<void(CameraMembers&, const CameraBlobValues&)>& inspect) {
    BlobReader in(data, size);
    CameraBlobValues values;
    if (!in.ReadInt(values.enabled)) return 0;
    std::array<std::span<const uint8_t>, CameraMembers::kCount> spans{};
    if (values.enabled != 0) {
        BlobChecker& checker = Checker();
        std::lock_guard<std::mutex> hold(checker.lock);
        checker.members.StopAll();
        const auto order = checker.members.InBlobOrder();
        for (size_t i = 0; i < order.size(); ++i) {
            const int used = order[i]->Load(in.position(), in.remaining());
            if (used <= 0) return 0;
            spans[i] = std::span<const uint8_t>(in.position(), static_cast<size_t>(used));
            if (!in.Skip(static_cast<size_t>(used))) return 0;
        }
        if (!ReadValues(in, values)) return 0;
        if (inspect) inspect(checker.members, values);
    }
    values_ = std::move(values);
    members_ = spans;
    return static_cast<int>(in.offset());
}

int CameraSettingsBlob::Write(uint8_t* data, size_t capacity, const CameraBlobValues& v, CameraMembers& members) {
    BlobWriter out(data, capacity);
    out.WriteInt(v.enabled);
    if (v.enabled == 0) return out.ok() ? static_cast<int>(out.offset()) : 0;
    if (v.name.size() > CameraBlobValues::kMaxText || v.soundFile.size() > CameraBlobValues::kMaxText) return 0;
    for (CPersistent* m : members.InBlobOrder()) {
        if (!out.ok()) return 0;
        const int used = m->Save(out.position(), out.remaining());
        if (used <= 0 || !out.Skip(static_cast<size_t>(used))) return 0;
    }
    out.WriteInt(v.alarmBorder);
    out.WriteInt(v.alarmInterval);
    out.WriteString(v.name, kTextKey);
    out.WriteInt(static_cast<int>(v.color));
    out.WriteInt(v.alarmSound);
    if (v.alarmSound != 0) out.WriteString(v.soundFile, kTextKey);
    out.WriteInt(v.shown);
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}
