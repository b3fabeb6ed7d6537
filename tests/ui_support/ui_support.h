#pragma once
// Helpers for tests of windows and dialogs.
#include <chrono>
#include <functional>

namespace plat {
class Dialog;
}

namespace kova_test {

// Loads the English language library of the build as the current resource module.
void UseEnglishLibrary();

// Runs the event loop until `done` holds or `limit` passes; returns `done()`. For waiting
// on the loop only, never for measuring time.
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

// A left click of the mouse on row `row` of list `id` of `dialog`, in the middle of the row
// (for a check list, right of its box), as the user clicks it; false when the list has no
// such row in view.
bool ClickListRow(plat::Dialog& dialog, int id, int row);

}  // namespace kova_test
