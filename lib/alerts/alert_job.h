#pragma once
// Base of the jobs a camera hands to the alert job queue when it alarms (pager, voice call,
// alarm notice, mail). Every job's blob opens with its enabled flag; nothing else of the job
// is stored while the flag is 0.
//
// A camera clones its job on its alarm thread while the user-interface thread or a remote
// setting may change it, so every operation on a job's settings takes the job's own lock.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/base/event.h"
#include "lib/persistence/blob.h"
#include "lib/persistence/persistent.h"

class CAlertJob : public CPersistent {
public:
    // Longest text a job stores: the readers of older versions had 256-byte buffers.
    static constexpr size_t kMaxText = 255;
    // Most entries in one of a job's lists. Far more than anyone sets up, and small enough
    // that sixteen cameras' jobs fit the configuration file.
    static constexpr size_t kMaxEntries = 32;

    ~CAlertJob() override = default;
    CAlertJob(const CAlertJob&) = delete;
    CAlertJob& operator=(const CAlertJob&) = delete;

    // Reads the enabled flag and, when it is nonzero, the job's settings. Lists are appended
    // to (the camera empties them with Stop first); a refused blob changes nothing.
    int Load(const uint8_t* data, size_t size) final;
    int Save(uint8_t* data, size_t capacity) final;
    // The persistent slot carries no stop event: runs the job with one that is never set.
    int Process(int arg) final;
    int Start() final { return NothingToDo(); }
    // Disabled, and what Load appends to emptied.
    int Stop() final;
    int Reset() final { return NothingToDo(); }

    // Runs the whole job on the calling thread (the queue's worker). `stop` is the queue's
    // stop event; jobs that can end early look at it. Returns 1.
    virtual int Run(plat::Event& stop) = 0;

    bool IsEnabled() const;
    void SetEnabled(bool enabled);

protected:
    CAlertJob() = default;

    // Under lock_, after a nonzero enabled flag: reads the rest of the blob and commits it
    // only when all of it is good; false leaves the job unchanged.
    virtual bool LoadSettingsLocked(BlobReader& in) = 0;
    virtual void SaveSettingsLocked(BlobWriter& out) const = 0;
    // Under lock_: empties what Stop empties besides the enabled flag.
    virtual void ClearLocked() = 0;

    // Reads a list's entry count: no more than the data left can hold at `minBytes` per
    // entry.
    static bool ReadEntryCount(BlobReader& in, size_t minBytes, size_t& count);
    static bool FitsText(const std::string& text) { return text.size() <= kMaxText; }
    // Every string of an entry is at least its 4-byte length.
    static constexpr size_t kStringBytes = 4;

    mutable std::mutex lock_;
    int enabled_ = 0;
};

// A job whose settings are one value with a Valid() check, read and replaced under the
// job's lock.
template <class Settings>
class CSettingsAlertJob : public CAlertJob {
public:
    Settings GetSettings() const {
        std::lock_guard<std::mutex> hold(lock_);
        return settings_;
    }
    // Replaces the settings; false, with nothing changed, when they are not Valid().
    bool SetSettings(Settings settings) {
        if (!settings.Valid()) return false;
        std::lock_guard<std::mutex> hold(lock_);
        settings_ = std::move(settings);
        return true;
    }

protected:
    Settings settings_;
};
