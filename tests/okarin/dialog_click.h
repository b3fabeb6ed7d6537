#pragma once
// A left click in the middle of a control of a dialog, as a person gives it: a skin button
// (a window of its own) or a control of the dialog's template.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "platform/ui/dialog.h"

namespace okarin_test {

inline void ClickDialogControl(plat::Dialog& dialog, int id) {
    plat::Wnd* skin = dialog.ChildById(id);
    QWidget* w = skin ? skin->widget() : dialog.GetDlgItem(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace okarin_test
