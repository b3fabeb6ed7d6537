// The alarm notice a receiver reads from TCP 914: up to 144 bytes, a SYSTEMTIME and a text
// field, turned into the list's text and the log's line.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/seed_writer.h"
#include "lib/alerts/alarm_notice_record.h"
#include "noticedesk/notice_record.h"

std::vector<FuzzSeed> FuzzSeeds() {
    plat::SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wHour = 1;
    t.wMinute = 2;
    t.wSecond = 3;
    std::vector<FuzzSeed> seeds;
    for (const char* name : {"Gate", "Caf\xc3\xa9 door", ""}) {
        const AlarmNoticeRecord::Bytes r = AlarmNoticeRecord::Build(t, name);
        seeds.emplace_back(r.begin(), r.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AlarmNotice notice;
    if (!ParseNoticeRecord(data, size, notice)) return 0;
    const std::string line = FormatAlarmLogLine(notice);
    // One line in the log, whatever the text held.
    if (line.find('\n') != line.size() - 1) std::abort();
    return 0;
}
