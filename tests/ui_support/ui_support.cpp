#include "ui_support.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/dialog.h"

namespace kova_test {

void UseEnglishLibrary() {
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppServer, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    ASSERT_NE(m, nullptr) << "English library not found in " << KOVA_PROGRAM_DIR;
}

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool ClickListRow(plat::Dialog& dialog, int id, int row) {
    auto* view = qobject_cast<QAbstractItemView*>(dialog.GetDlgItem(id));
    if (!view || row < 0 || row >= view->model()->rowCount()) return false;
    view->scrollTo(view->model()->index(row, 0));
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QPoint at(r.left() + r.width() / 2, r.center().y());
    if (!view->viewport()->rect().contains(at)) return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

}  // namespace kova_test
