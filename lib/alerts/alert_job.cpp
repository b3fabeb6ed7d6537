/*
 * Shared blob and flag handling of alert jobs. Every blob opens with an int enabled flag, and the
 * subclass reads or writes its settings after that flag under lock_.
 */
#include "lib/alerts/alert_job.h"

int CAlertJob::Load(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    int enabled = 0;
    if (!in.ReadInt(enabled)) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    // The flag is committed only after the settings load, so a refused blob returns 0 and leaves
    // enabled_ as it was; a zero flag reads nothing more.
    if (enabled != 0 && !LoadSettingsLocked(in)) return 0;
    enabled_ = enabled != 0 ? 1 : 0;
    return static_cast<int>(in.offset());
}

int CAlertJob::Save(uint8_t* data, size_t capacity) {
    BlobWriter out(data, capacity);
    std::lock_guard<std::mutex> hold(lock_);
    out.WriteInt(enabled_);
    if (enabled_ != 0) SaveSettingsLocked(out);
    // A blob that overran the capacity gives 0, not a partial length.
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

int CAlertJob::Process(int) {
    plat::Event never;
    return Run(never);
}

int CAlertJob::Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    enabled_ = 0;
    ClearLocked();
    return 1;
}

bool CAlertJob::IsEnabled() const {
    std::lock_guard<std::mutex> hold(lock_);
    return enabled_ != 0;
}

void CAlertJob::SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> hold(lock_);
    enabled_ = enabled ? 1 : 0;
}

bool CAlertJob::ReadEntryCount(BlobReader& in, size_t minBytes, size_t& count) {
    int n = 0;
    if (!in.ReadIntInRange(n, 0, INT32_MAX)) return false;
    // Bounded by the bytes present only: a list longer than the setup pages make is still
    // the user's list.
    const size_t wanted = static_cast<size_t>(n);
    // Division avoids overflowing n * minBytes. For example, 20 bytes left at 8 per entry allow 2
    // entries, so n = 3 fails.
    if (wanted > in.remaining() / minBytes) {
        in.Fail();
        return false;
    }
    count = wanted;
    return true;
}
