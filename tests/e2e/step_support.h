#pragma once
// What the steps of the whole-system test share: the monitoring client's options and its
// window as a grab shows it (where its cells are, whether one shows a picture), and the grabs
// kept for a person to look at. Waits poll with PollFor (x_window_driver.h).
#include <QImage>
#include <QPoint>

#include <string>

#include "server_program.h"
#include "x_window_driver.h"  // PollFor

namespace kova_test {

// A monitoring client (the built program) with its folders in `root`, made here, showing its
// window on `display`; no ports to wait for, no cameras of its own.
ServerProgramOptions MonitoringClientOptions(const std::string& root, const std::string& display);

// The middle of the client's Connect button.
inline const QPoint kConnectButton(731, 210);

// A cell of the client's sixteen shows a picture rather than an empty cell: many colours.
bool CellShowsAPicture(const QImage& window, int cell);

// The window's point at the middle of a cell.
QPoint CellMiddle(int cell);

// Saves `shot` as <$KOVA_E2E_SHOT_DIR>/<name>.png when that is set.
void KeepShot(const QImage& shot, const std::string& name);

}  // namespace kova_test
