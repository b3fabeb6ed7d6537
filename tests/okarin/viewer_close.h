#pragma once
// Closes the control's viewer as the user does: a click on its close button, found where the
// user sees it (the viewer may live in a module of its own, so nothing of its classes is
// reachable from the test).
#include <QtCore/QPoint>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "webcontrol/viewer/viewer_skin_layout.h"

namespace kova_test {

// The open viewer dialog, or null: a shown top-level window of the viewer's size (the module's
// modal loop is its own, so Qt need not report it as the active modal widget).
inline QWidget* ShownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->width() == okarin_skin::kWidth && w->height() == okarin_skin::kHeight) return w;
    }
    return nullptr;
}

// Clicks the viewer's skinned button `id` where the user sees it; false when it is not there.
inline bool ClickViewerButton(QWidget* viewer, int id) {
    for (const auto& b : okarin_skin::kFixedButtons) {
        if (b.id != id) continue;
        const QPoint at(b.x + b.width / 2, b.y + b.height / 2);
        QWidget* button = viewer->childAt(at);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(viewer, at));
        return true;
    }
    return false;
}

// Clicks the close button of the shown viewer; false when none shows.
inline bool ClickViewerClose() {
    QWidget* viewer = ShownViewer();
    return viewer && ClickViewerButton(viewer, 245);
}

}  // namespace kova_test
