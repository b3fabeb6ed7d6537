#pragma once
// Saves a grab of a widget as <$OKARIN_SCREENSHOT_DIR>/<name>.png when that is set, so a run
// under a real display leaves pictures of the dialogs to look at.
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <string>

namespace okarin_test {

inline void SaveShot(QWidget* widget, const char* name) {
    const char* dir = std::getenv("OKARIN_SCREENSHOT_DIR");
    if (!dir || !widget) return;
    widget->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

}  // namespace okarin_test
