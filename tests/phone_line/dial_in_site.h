#pragma once
// The monitoring client's side of a call over the telephone line program: the line's
// arguments for a quick call (short rings and escape guard, 38,400 bit/s) and a site the
// client dials on "Line B".
#include <string>
#include <vector>

#include "monitor/site_settings.h"

namespace kova_test {

// The telephone line program's arguments for a call that rings and connects at once.
inline std::vector<std::string> QuickLineArguments() {
    return {"--rate", "38400", "--ring-ms", "30", "--guard-ms", "20"};
}

// A site reached by dialling `number` on "Line B", with the account `name`/`password`.
inline SiteSettings DialInSite(const std::string& name, const std::string& password, const std::string& number) {
    SiteSettings s;
    s.type = SiteSettings::kModem;
    s.name = name;
    s.password = password;
    s.modemName = "Line B";
    s.phoneNumber = number;
    return s;
}

}  // namespace kova_test
