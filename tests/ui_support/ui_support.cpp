/*
 * Helpers for window tests: loading the build's English resource library, running the Qt event
 * loop until a condition holds, clicking a list row at its place on screen, checking that a list
 * paints given rows again, and putting a resource module with replaced strings in place.
 * ClickListRow and ListPaintsRowsAfter find their control through the dialog's GetDlgItem, and
 * ListPaintsRowsAfter waits through ProcessEventsUntil. TranslatedStrings changes the process-wide
 * resource handle when built and sets the earlier one back when destroyed, so two of them must end
 * in the reverse order of their start.
 */
#include "ui_support.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog.h"

namespace kova_test {

// The system language is forced to US English only for this load, and the empty function then ends
// the override, so later code sees the real setting again.
void UseEnglishLibrary() {
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppServer, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    // ASSERT_NE in a void helper returns only from the helper; the calling test goes on unless it
    // checks for a fatal failure itself.
    ASSERT_NE(m, nullptr) << "English library not found in " << KOVA_PROGRAM_DIR;
}

// `done` is checked before the deadline, so a condition that already holds returns true even with
// a zero limit; each pass handles events for up to 20 ms, then sleeps 1 ms.
bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// The row is scrolled into view before its rect is taken, so the rect is in viewport coordinates;
// a row 200 pixels wide starting at x 0 is clicked at x 100, on its vertical middle.
bool ClickListRow(plat::Dialog& dialog, int id, int row) {
    auto* view = qobject_cast<QAbstractItemView*>(dialog.GetDlgItem(id));
    // A control that is not an item view, or a negative or too large row, gives false before
    // anything is clicked.
    if (!view || row < 0 || row >= view->model()->rowCount()) return false;
    view->scrollTo(view->model()->index(row, 0));
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QPoint at(r.left() + r.width() / 2, r.center().y());
    // The point can still lie outside the viewport after scrolling, for example when the view is
    // too small for the row; then nothing is clicked.
    if (!view->viewport()->rect().contains(at)) return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

namespace {

// Gathers what a widget paints.
class PaintedRegion : public QObject {
public:
    // The filter goes on the widget passed in, the viewport here, since item views paint there;
    // the destructor removes it, so the object must not outlive that widget.
    explicit PaintedRegion(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintedRegion() override { widget_->removeEventFilter(this); }
    QRegion region;

protected:
    // Returning false lets each paint go on to the widget; the filter only adds the event's region
    // to `region`.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }

private:
    QWidget* widget_;
};

}  // namespace

bool ListPaintsRowsAfter(plat::Dialog& dialog, int id, const std::vector<int>& rows, const std::function<void()>& act) {
    auto* view = qobject_cast<QAbstractItemView*>(dialog.GetDlgItem(id));
    if (!view) return false;
    // What was still to be drawn is drawn first, so only what `act` asks for counts.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Recording starts after those passes and act() runs while it records, so paints that act
    // causes at once count too.
    PaintedRegion painted(view->viewport());
    act();
    auto allPainted = [&] {
        for (int row : rows) {
            // Only a row's visible part must be painted; a row wholly out of view gives an empty
            // rect, keeps the wait going until the limit, and so yields false.
            const QRect r = view->visualRect(view->model()->index(row, 0)).intersected(view->viewport()->rect());
            if (r.isEmpty() || !QRegion(r).subtracted(painted.region).isEmpty()) return false;
        }
        return true;
    };
    return ProcessEventsUntil(allPainted, std::chrono::seconds(3));
}

// The current module's strings are put in a map by id, then the given texts replace or add
// entries: old {1:"Open", 2:"Save"} with {2:"Store"} gives {1:"Open", 2:"Store"}, in id order with
// no duplicate.
TranslatedStrings::TranslatedStrings(const std::map<uint32_t, std::string>& texts)
    : previous_(plat::ResourceHandle()) {
    const plat::ResourceTable* old = previous_ ? previous_->table() : nullptr;
    std::map<uint32_t, std::string> all;
    if (old)
        for (uint32_t i = 0; i < old->stringCount; ++i) all[old->strings[i].id] = old->strings[i].text;
    for (const auto& [id, text] : texts) all[id] = text;
    // strings_ keeps c_str() pointers into texts_; reserving first means the push_backs never
    // reallocate texts_ and move those strings.
    texts_.reserve(all.size());
    for (const auto& [id, text] : all) {
        texts_.push_back(text);
        strings_.push_back({id, texts_.back().c_str()});
    }
    table_ = std::make_unique<plat::ResourceTable>();
    // The rest of the old table is copied as it is, then version and the string array are set;
    // with no current module the table starts value-initialized.
    if (old) *table_ = *old;
    table_->version = plat::kResourceTableVersion;
    table_->strings = strings_.data();
    table_->stringCount = static_cast<uint32_t>(strings_.size());
    // The new module keeps the old module's path, or an empty path when there was none.
    module_ = std::make_unique<plat::ResourceModule>(table_.get(), previous_ ? previous_->path() : std::string());
    plat::SetResourceHandle(module_.get());
}

// Sets back the module current at construction, even if another was set in the meantime.
TranslatedStrings::~TranslatedStrings() {
    plat::SetResourceHandle(previous_);
}

}  // namespace kova_test
