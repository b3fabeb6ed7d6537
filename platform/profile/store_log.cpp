/*
 * Routes the store's report lines to one replaceable function that every thread shares, or to
 * stderr when none is set. The slot and its mutex are function-local statics, so they exist on
 * first use.
 */
#include "platform/profile/store_log.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {

std::mutex& LoggerLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const std::string&)>& LoggerSlot() {
    static std::function<void(const std::string&)> logger;
    return logger;
}

}  // namespace

void StoreLog(const std::string& line) {
    std::function<void(const std::string&)> logger;
    {
        std::lock_guard<std::mutex> guard(LoggerLock());
        // The logger is copied under the lock and called outside it. A logger that logs or
        // replaces itself then cannot deadlock, and a replacement cannot destroy the function
        // while it runs.
        logger = LoggerSlot();
    }
    if (logger)
        logger(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void SetStoreLogger(std::function<void(const std::string& line)> logger) {
    std::lock_guard<std::mutex> guard(LoggerLock());
    LoggerSlot() = std::move(logger);
}

}  // namespace plat
