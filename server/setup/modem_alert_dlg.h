#pragma once
// Base of the alert tabs whose job calls a list of numbers through a modem (pager, voice
// call): the modem list, the entry list with add, delete and moves, and the enabled box with
// the controls that follow it. The tab edits a clone of the camera's job; StoreToJob writes
// the listed entries back in list order with the modem shown. A PC without modems shows the
// tab with every control disabled.
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "server/setup/alert_tab_dlg.h"

namespace plat {
class DataExchange;
}

struct ModemAlertIds {
    int enableBox;
    int modemList;
    int entryList;
    int add;
    int remove;
    int up;
    int down;
};

class CModemAlertDlg : public CAlertTabDlg {
public:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    // Shows the job again; the modem shown stays as it was.
    void LoadFromJob() override;

protected:
    // `editFollowers`: the tab's own edits and buttons that follow the enabled box.
    CModemAlertDlg(uint32_t templateId, plat::Wnd* parent, const ModemAlertIds& ids, const std::vector<int>& editFollowers);

    // Takes a fresh clone of the job as the edited copy, lists its entries when it is
    // enabled and returns its enabled flag and modem name.
    virtual std::pair<bool, std::string> TakeClone() = 0;
    // Reads the entry edits and adds the entry they give (AddEntryRow).
    virtual void OnAdd() = 0;
    // Frees the copy's entry that a deleted row carried.
    virtual void ForgetEntry(const void* entry) = 0;
    // Empties the entry edits.
    virtual void ClearEdits() = 0;

    void AddEntryRow(const std::string& shown, const void* entry);
    // True when a row shows exactly this text, or the list holds as many entries as a job may.
    bool IsListedOrFull(const std::string& shown) const;
    std::vector<const void*> EntriesInListOrder() const;
    // The modem shown, "" when there is none.
    std::string SelectedModem() const;
    // Refuses text with anything but digits and dialling characters, with a message.
    static void DDV_DialCharacters(plat::DataExchange& dx, const std::string& value);

    const ModemAlertIds ids_;

private:
    void FillFromJob();

    int enabled_ = 0;
    bool hasModems_ = false;
};

// The entry copy of a tab whose job is `Job` and whose list shows the entry's `Shown` text.
template <class Job, auto Shown>
class CModemEntriesDlg : public CModemAlertDlg {
public:
    using Settings = typename Job::Settings;
    using Entry = typename decltype(Settings::entries)::value_type;

    // The camera's job; set before the dialog is created.
    void SetJob(Job* job) { job_ = job; }

    // Enabled, with the modem shown and the listed entries in list order, when the box is
    // set and an entry is listed; else disabled with no modem and no entries.
    void StoreToJob() override {
        if (!job_) return;
        Settings settings;
        if (IsEnabledBoxSet())
            for (const void* e : EntriesInListOrder()) settings.entries.push_back(*static_cast<const Entry*>(e));
        if (settings.entries.empty()) {
            job_->SetEnabled(false);
            job_->SetSettings({});
            return;
        }
        settings.modem = SelectedModem();
        if (!job_->SetSettings(std::move(settings))) return;
        job_->SetEnabled(true);
    }

protected:
    using CModemAlertDlg::CModemAlertDlg;

    std::pair<bool, std::string> TakeClone() override {
        copy_.clear();
        if (!job_) return {false, ""};
        const auto clone = job_->Clone();
        Settings settings = clone->GetSettings();
        const bool enabled = clone->IsEnabled();
        if (enabled)
            for (Entry& e : settings.entries) {
                copy_.push_back(std::move(e));
                AddEntryRow(copy_.back().*Shown, &copy_.back());
            }
        return {enabled, settings.modem};
    }

    void ForgetEntry(const void* entry) override {
        copy_.remove_if([entry](const Entry& e) { return &e == entry; });
    }

    // Appends the entry to the copy and the list, unless one with the same shown text is
    // listed already or the list is full.
    void AddEntry(Entry entry) {
        if (IsListedOrFull(entry.*Shown)) return;
        copy_.push_back(std::move(entry));
        AddEntryRow(copy_.back().*Shown, &copy_.back());
    }

private:
    Job* job_ = nullptr;
    // The edited copy's entries; each row of the list points at its entry here.
    std::list<Entry> copy_;
};
