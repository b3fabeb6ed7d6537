#pragma once
// The four period pages of the schedule rule dialog, each a child dialog holding the fields
// of one kind of recurring rule. Each fills its part of a pattern from its fields.
#include "lib/models/schedule_table.h"
#include "platform/ui/property_sheet.h"

class CPeriodPage : public plat::PropertyPage {
public:
    using PropertyPage::PropertyPage;
    // Writes the page's fields into `pattern` (taken from the controls before).
    virtual void FillPattern(SchedulePattern& pattern) const = 0;
};

class CDailyPage : public CPeriodPage {
public:
    CDailyPage();
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    void ShowForm();
    int form_ = 0;  // 0 every N days, 1 every weekday
    int everyN_ = 1;
};

class CWeeklyPage : public CPeriodPage {
public:
    CWeeklyPage();
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    int days_[7] = {};
};

class CMonthlyPage : public CPeriodPage {
public:
    CMonthlyPage();
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    void ShowForm();
    int form_ = 0;  // 0 day form, 1 weekday form
    int day_ = 1;
    int dayInterval_ = 1;
    int weekdayInterval_ = 1;
    int week_ = 0;
    int weekday_ = 0;
};

class CYearlyPage : public CPeriodPage {
public:
    CYearlyPage();
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    void ShowForm();
    int form_ = 0;  // 0 day form, 1 weekday form
    int day_ = 1;
    int dayMonth_ = 0;
    int week_ = 0;
    int weekday_ = 0;
    int weekdayMonth_ = 0;
};
