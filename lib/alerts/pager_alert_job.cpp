#include "lib/alerts/pager_alert_job.h"

CPagerAlertJob::CPagerAlertJob() = default;

CPagerAlertJob::~CPagerAlertJob() = default;

// Dialling comes with the modem line; until then a run does nothing.
int CPagerAlertJob::Run(plat::Event&) { return 1; }

std::unique_ptr<CPagerAlertJob> CPagerAlertJob::Clone() const {
    auto copy = std::make_unique<CPagerAlertJob>();
    CopyInto(*copy);
    return copy;
}
