#pragma once
// Layer-internal: the widgets behind the common controls of templates (date and time
// pickers, up-down arrows, check boxes with three states or without a state of their own).
// Dialog building calls these; Part code uses common_controls.h.
#include <cstdint>
#include <functional>

#include "platform/resources/resource_table.h"

class QAbstractItemView;
class QCheckBox;
class QString;
class QWidget;

namespace plat {

class Dialog;

// The widget of control `index` of `t` for the kinds that dialog building leaves to us.
QWidget* CreateCommonControl(Dialog& dialog, const DialogTemplate& t, uint32_t index, QWidget* parent);
// A check box that follows the template's three-state and manual styles.
QCheckBox* NewCheckBox(uint32_t style, const QString& text, QWidget* parent);
// Calls `changed` each time the rows selected in `view` have changed, by a click, a key or
// the program; the new selection is in place when it is called.
void WatchSelection(QAbstractItemView& view, std::function<void()> changed);

}  // namespace plat
