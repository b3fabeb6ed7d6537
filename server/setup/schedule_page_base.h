#pragma once
// What the schedule pages share: the entry list of an edited copy of a schedule, the page's
// own hour table shown by whole days in seven day boxes, the three entry modes (dated
// period, day of the month, recurring rule from the rule dialog), and adding and removing
// entries. The pages differ in which schedule they edit, when they commit and a few details
// given by Traits.
#include <memory>

#include "lib/models/schedule_table.h"
#include "platform/ui/property_sheet.h"

class CSchedulePageBase : public plat::PropertyPage {
public:
    struct Traits {
        int addId;
        int removeId;
        int initialValue;         // value of new entries when the page opens
        bool onEntryClearsHours;  // an added "on" entry switches the whole hour table off
        bool boxesToggleThemselves;  // day boxes change state by themselves before the handler runs
    };

    CSchedulePageBase(uint32_t templateId, const Traits& traits);
    ~CSchedulePageBase() override;

    // For tests and the harness: the page's state.
    const CScheduleTable* EditedSchedule() const { return edited_.get(); }
    int Hour(int weekday, int hour) const { return hours_[weekday * 24 + hour]; }
    int Mode() const { return mode_; }
    bool HasPendingRule() const { return pending_ != nullptr; }

    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    // Takes `schedule` (a copy) as the edited schedule and shows it: hour table, day boxes,
    // entry list.
    void Edit(std::unique_ptr<CScheduleTable> schedule);
    void SetModeControls();
    void ShowDayBoxes();
    void SetButtonIcons();
    const int* Hours() const { return hours_; }

private:
    void OnModeRadio(int mode);
    void OnRuleRadio();
    void OnAddEntry();
    void OnRemoveEntry();
    void OnDayBox(int weekday);
    // Start and end of a dated period from the pickers; false (after the refusal message)
    // when either is no valid time of the schedule.
    bool PeriodFromPickers(int64_t& start, int64_t& end);
    void Refuse();

    Traits traits_;
    std::unique_ptr<CScheduleTable> edited_;
    int hours_[CScheduleTable::kHours] = {};
    int mode_ = 0;
    int value_;
    int dayOfMonth_ = 1;
    std::unique_ptr<SchedulePattern> pending_;
    int pendingType_ = SchedulePattern::kDaily;
};
