#pragma once
// A day file of camera CH1 for the dialogs' tests: 40 frames ten seconds apart from 08:00:00
// on 2026-12-15 (the last at 08:06:30), made by the recorder's writer.
#include <string>

#include "platform/base/systime.h"
#include "tests/dayfiles/recording_maker.h"

namespace kova_test {

inline plat::SYSTEMTIME DialogTestTime(int h, int m, int s) {
    return plat::SYSTEMTIME{2026, 12, 2, 15, static_cast<uint16_t>(h), static_cast<uint16_t>(m),
                            static_cast<uint16_t>(s), 0};
}

inline bool MakeTenSecondRecording(const std::string& path) {
    return MakeRecording(path, 40, 16, [](int n) { return DialogTestTime(8, n / 6, n % 6 * 10); });
}

}  // namespace kova_test
