#pragma once
// The four period pages of the schedule rule dialog, each a child dialog holding the fields
// of one kind of recurring rule. Each fills its part of a pattern from its fields.
#include <vector>

#include "lib/models/schedule_table.h"
#include "platform/ui/property_sheet.h"

class CPeriodPage : public plat::PropertyPage {
public:
    using PropertyPage::PropertyPage;
    // Writes the page's fields into `pattern` (taken from the controls before).
    virtual void FillPattern(SchedulePattern& pattern) const = 0;
};

// A page with two forms chosen by two radios; the controls of the form not chosen are
// disabled, and only the chosen form's fields are checked (the others are not used).
class CTwoFormPage : public CPeriodPage {
public:
    struct Forms {
        int firstRadio;
        int secondRadio;
        std::vector<int> firstControls;
        std::vector<int> secondControls;
    };

    CTwoFormPage(uint32_t templateId, Forms forms);
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

protected:
    // Fills the page's combo boxes when it opens.
    virtual void FillCombos() {}
    bool FirstForm() const { return form_ == 0; }

private:
    void ShowForm();
    Forms forms_;
    int form_ = 0;
};

class CDailyPage : public CTwoFormPage {
public:
    CDailyPage();
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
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

class CMonthlyPage : public CTwoFormPage {
public:
    CMonthlyPage();
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    void FillCombos() override;
    int day_ = 1;
    int dayInterval_ = 1;
    int weekdayInterval_ = 1;
    int week_ = 0;
    int weekday_ = 0;
};

class CYearlyPage : public CTwoFormPage {
public:
    CYearlyPage();
    void DoDataExchange(plat::DataExchange& dx) override;
    void FillPattern(SchedulePattern& pattern) const override;

private:
    void FillCombos() override;
    int day_ = 1;
    int dayMonth_ = 0;
    int week_ = 0;
    int weekday_ = 0;
    int weekdayMonth_ = 0;
};
