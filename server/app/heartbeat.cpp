#include "server/app/heartbeat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/base/folders.h"

void FormatHeartbeat(int value, char out[4]) {
    char text[12] = {};  // room for any int; only the first four bytes are the record
    std::snprintf(text, sizeof text, "%d", value);
    std::memcpy(out, text, 4);
}

void WriteHeartbeat(int value) {
    char bytes[4];
    FormatHeartbeat(value, bytes);
    const std::string path = plat::JoinPath(plat::DataFolder(), "KOVA.txt");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = write(fd, bytes, sizeof bytes);
    (void)n;
    close(fd);
}
