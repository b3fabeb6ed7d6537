/*
 * Writes the main window's heartbeat counter as four bytes into KOVA.txt in the data folder,
 * replacing the file each time.
 */
#include "server/app/heartbeat.h"

#include <cstdio>
#include <cstring>

#include "platform/base/file_handle.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"

void FormatHeartbeat(int value, char out[4]) {
    char text[12] = {};  // room for any int; only the first four bytes are the record
    // 10 gives '1', '0' and two NULs, while 5000 fills all four bytes.
    std::snprintf(text, sizeof text, "%d", value);
    std::memcpy(out, text, 4);
}

void WriteHeartbeat(int value) {
    char bytes[4];
    FormatHeartbeat(value, bytes);
    const std::string path = plat::JoinPath(plat::DataFolder(), "KOVA.txt");
    const plat::UniqueFd file = plat::OpenFile(path, plat::FileAccess::kReplace);
    if (file) plat::WriteAll(file.get(), std::string_view(bytes, sizeof bytes));
}
