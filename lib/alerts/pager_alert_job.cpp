#include "lib/alerts/pager_alert_job.h"

#include <vector>

#include "lib/persistence/log_writer.h"
#include "platform/modem/dial_string.h"
#include "platform/modem/modem_devices.h"

CPagerAlertJob::CPagerAlertJob() = default;

CPagerAlertJob::~CPagerAlertJob() = default;

std::string CPagerAlertJob::DialString(const PagerEntry& entry) {
    return entry.number + ",,,," + entry.firstCode + ",,," + entry.secondCode + "#,,";
}

bool CPagerAlertJob::CanDial(const PagerEntry& entry) { return plat::IsValidDialString(DialString(entry)); }

int CPagerAlertJob::Run(plat::Event& stop) {
    const PagerAlertSettings settings = GetSettings();
    // Entries come from the configuration file and remote settings too: what the modem
    // would refuse is never sent, and said once for the run rather than once per entry.
    std::vector<std::string> dials;
    std::string refused;
    for (size_t i = 0; i < settings.entries.size(); ++i) {
        if (CanDial(settings.entries[i])) dials.push_back(DialString(settings.entries[i]));
        else refused += (refused.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (!refused.empty())
        AppendLogLine("Alarm.log", ("Pager entries not dialled (only digits and dialling characters, at most " +
                                    std::to_string(plat::kMaxDialString) + " in all): " + refused)
                                       .c_str());

    // One line for the run: opening it for the next entry ends the previous call, and its
    // end hangs up the last one.
    CTapiLine line(timings_.line);
    for (const std::string& dial : dials) {
        if (line.OpenByName(settings.modem, 0, 0, plat::kMediaData) == 0) break;
        if (line.Dial(dial, plat::kMediaVoice, {&stop}) != 1) break;
        line.WaitForConnect({&stop}, timings_.connectWaitMs);
        if (stop.IsSet()) break;
    }
    return 1;
}

std::unique_ptr<CPagerAlertJob> CPagerAlertJob::Clone() const {
    auto copy = std::make_unique<CPagerAlertJob>();
    CopyInto(*copy);
    copy->timings_ = timings_;
    return copy;
}
