#pragma once
// Helpers for tests of windows and dialogs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Dialog;
class ResourceModule;
struct ResourceTable;
struct StringEntry;
}

namespace kova_test {

// What main() of a window test program does: the Qt application (offscreen unless
// QT_QPA_PLATFORM says otherwise), unanswered modals failing the running test, and every test
// run. Returns the programs' exit status.
int RunWindowTests(int argc, char** argv);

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

// Runs `act` (a click, a call of the program), then the event loop until the list or list
// view `id` of `dialog` has painted each of `rows` anew; false when it has not within a few
// seconds (a selection changed without the list showing it).
bool ListPaintsRowsAfter(plat::Dialog& dialog, int id, const std::vector<int>& rows, const std::function<void()>& act);

// While it lives, the current resource module is the one before it with some strings put
// in other words, as another language would: a text built in code instead of taken from the
// library then shows up.
class TranslatedStrings {
public:
    explicit TranslatedStrings(const std::map<uint32_t, std::string>& texts);
    ~TranslatedStrings();
    TranslatedStrings(const TranslatedStrings&) = delete;
    TranslatedStrings& operator=(const TranslatedStrings&) = delete;

private:
    const plat::ResourceModule* previous_;
    std::vector<std::string> texts_;
    std::vector<plat::StringEntry> strings_;
    std::unique_ptr<plat::ResourceTable> table_;
    std::unique_ptr<plat::ResourceModule> module_;
};

}  // namespace kova_test
