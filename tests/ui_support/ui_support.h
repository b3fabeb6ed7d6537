#pragma once
// Helpers for tests of windows and dialogs.
#include <chrono>
#include <functional>

namespace kova_test {

// Loads the English language library of the build as the current resource module.
void UseEnglishLibrary();

// Runs the event loop until `done` holds or `limit` passes; returns `done()`. For waiting
// on the loop only, never for measuring time.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace kova_test
