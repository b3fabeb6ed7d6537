#pragma once
// What the pager and the voice call jobs share: the name of the modem (a line device) and a
// list of entries to call in order. An entry type lists its texts in blob order through
// `static auto BlobFields(auto& entry)` returning a std::tie of them.
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/alerts/alert_job.h"

template <class Entry>
struct ModemJobSettings {
    std::string modem;           // line device name
    std::vector<Entry> entries;  // in calling order

    // Texts of at most 255 bytes, no more than CAlertJob::kMaxEntries entries.
    bool Valid() const {
        if (modem.size() > CAlertJob::kMaxText || entries.size() > CAlertJob::kMaxEntries) return false;
        for (const Entry& e : entries) {
            bool fits = true;
            std::apply([&](const auto&... text) { ((fits = fits && text.size() <= CAlertJob::kMaxText), ...); },
                       Entry::BlobFields(e));
            if (!fits) return false;
        }
        return true;
    }
};

template <class Entry>
class CModemAlertJob : public CSettingsAlertJob<ModemJobSettings<Entry>> {
public:
    using Settings = ModemJobSettings<Entry>;

protected:
    // Names of the base, which is a dependent type here.
    using Base = CSettingsAlertJob<Settings>;
    using Base::enabled_;
    using Base::kStringBytes;
    using Base::lock_;
    using Base::ReadEntryCount;
    using Base::settings_;

    // Layout after the enabled flag: modem, entry count, then each entry's texts.
    bool LoadSettingsLocked(BlobReader& in) override {
        constexpr size_t kTexts = std::tuple_size_v<decltype(Entry::BlobFields(std::declval<Entry&>()))>;
        std::string modem;
        size_t count = 0;
        if (!in.ReadString(modem, CAlertJob::kMaxText) ||
            !ReadEntryCount(in, kTexts * kStringBytes, count))
            return false;
        std::vector<Entry> read(count);
        for (Entry& e : read) {
            bool ok = true;
            std::apply([&](auto&... text) { ((ok = ok && in.ReadString(text, CAlertJob::kMaxText)), ...); },
                       Entry::BlobFields(e));
            if (!ok) return false;
        }
        settings_.modem = std::move(modem);
        for (Entry& e : read) settings_.entries.push_back(std::move(e));
        return true;
    }

    void SaveSettingsLocked(BlobWriter& out) const override {
        out.WriteString(settings_.modem);
        out.WriteInt(static_cast<int>(settings_.entries.size()));
        for (const Entry& e : settings_.entries)
            std::apply([&](const auto&... text) { (out.WriteString(text), ...); }, Entry::BlobFields(e));
    }

    void ClearLocked() override {
        settings_.modem.clear();
        settings_.entries.clear();
    }

    // For a job's Clone: the enabled flag, the modem name and a deep copy of the entries.
    void CopyInto(CModemAlertJob& copy) const {
        std::lock_guard<std::mutex> hold(lock_);
        copy.enabled_ = enabled_;
        copy.settings_ = settings_;
    }
};
