#pragma once
// Pictures of the dialogs as the tests leave them, for a person to look at: written to
// $KOVA_SCREENSHOT_DIR when it is set, nothing otherwise.
#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <cstdlib>
#include <string>

#include "platform/ui/dialog.h"

inline void SaveDialogShot(plat::Dialog& dialog, const std::string& name) {
    const char* folder = std::getenv("KOVA_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    dialog.widget()->grab().toImage().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}
