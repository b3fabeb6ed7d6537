#pragma once
// The schedule rule dialog: describes one recurring rule (daily, weekly, monthly or yearly,
// all day or a time of day) on four child pages, one shown at a time. After OK the caller
// takes the pattern; any other end leaves none.
#include <memory>

#include "lib/models/schedule_table.h"
#include "platform/ui/dialog.h"
#include "server/setup/period_pages.h"

class CScheduleRuleDlg : public plat::Dialog {
public:
    explicit CScheduleRuleDlg(plat::Wnd* parent = nullptr);
    ~CScheduleRuleDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;

    int PatternType() const { return patternType_; }
    const SchedulePattern* Result() const { return result_.get(); }
    std::unique_ptr<SchedulePattern> TakeResult() { return std::move(result_); }
    // The child page of a pattern type (3-6), for tests and the harness.
    CPeriodPage* Page(int patternType);

private:
    void ShowPage(int radioId);
    void SetAllDay(bool allDay);

    int patternType_ = SchedulePattern::kDaily;
    int allDay_ = 1;
    std::unique_ptr<SchedulePattern> result_;
    CDailyPage daily_;
    CWeeklyPage weekly_;
    CMonthlyPage monthly_;
    CYearlyPage yearly_;
    CPeriodPage* pages_[4] = {&daily_, &weekly_, &monthly_, &yearly_};
};
