#pragma once
// Operations on the common controls of a template dialog, by control id: date and time
// pickers, up-down arrows with their buddy edit, check box states, report list views with
// several selected rows and a pointer kept per row, and icons on push buttons.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "platform/draw/geometry.h"

namespace plat {

class Dialog;

// Formats in the pickers' own notation: "yyyy/MM/dd", "HH:mm:ss".
void SetDateTimeFormat(Dialog& dialog, int id, const std::string& format);
std::string GetDateTimeFormat(const Dialog& dialog, int id);
// The picker's date and time (it keeps both, whatever it shows), as local time.
void SetDateTime(Dialog& dialog, int id, const SYSTEMTIME& value);
SYSTEMTIME GetDateTime(const Dialog& dialog, int id);

// Up-down arrows: the range of values they step their buddy through; Step acts as the user
// pressing an arrow `delta` times (negative: down).
void SetSpinRange(Dialog& dialog, int id, int low, int high);
void StepSpin(Dialog& dialog, int id, int delta);

enum CheckState { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
// A box without a third state shows BST_INDETERMINATE as checked.
void SetCheckState(Dialog& dialog, int id, int state);
int GetCheckState(const Dialog& dialog, int id);

// Report list views.
void SetColumnCentred(Dialog& dialog, int id, int column);
// Width in pixels of `text` in the list's font.
int ListTextWidth(const Dialog& dialog, int id, const std::string& text);
// Width in pixels a list view's rows have inside its border, a vertical scroll bar left room.
int ListClientWidth(const Dialog& dialog, int id);
// The text shown when the pointer rests on a cell of a list view (the whole of a value its
// column is too narrow for).
void SetCellToolTip(Dialog& dialog, int id, int row, int column, const std::string& text);
// Selected rows of a list view, or selected entries of a list box, in order.
std::vector<int> GetSelectedRows(const Dialog& dialog, int id);
void SetRowSelected(Dialog& dialog, int id, int row, bool selected);
// A pointer kept with a row of a list view, or with an entry of a list box; it moves with
// its entry.
void SetRowData(Dialog& dialog, int id, int row, const void* data);
const void* GetRowData(const Dialog& dialog, int id, int row);

// Tab controls: the dialog hears OnSelChange(id) when the user picks another tab.
int InsertTab(Dialog& dialog, int id, int index, const std::string& text);
int GetCurTab(const Dialog& dialog, int id);
void SetCurTab(Dialog& dialog, int id, int index);
// The part of the tab control's rectangle below its tabs, where a tab's page goes (dialog
// client coordinates).
Rect GetTabClientRect(const Dialog& dialog, int id);

// Check list boxes: entries with a check box each; the dialog hears OnSelChange(id) when the
// user changes a check.
int AddCheckItem(Dialog& dialog, int id, const std::string& text, bool checked);
void SetItemChecked(Dialog& dialog, int id, int index, bool checked);
bool IsItemChecked(const Dialog& dialog, int id, int index);

// IP address controls: an IPv4 address, first number in the top byte; false when a number is
// missing or above 255.
void SetIpAddress(Dialog& dialog, int id, uint32_t address);
bool GetIpAddress(const Dialog& dialog, int id, uint32_t& address);

// Drag list boxes: entry `from` moves to position `to`, as the user's drag does; the dialog
// hears OnSelChange(id) after every move.
void DragListItem(Dialog& dialog, int id, int from, int to);

// Shows icon `iconId` of the current resource module on a push button; false when missing.
bool SetButtonIcon(Dialog& dialog, int id, uint32_t iconId);

// Shows image `index` of a strip of `imageWidth`-pixel-wide images (bitmap `bitmapId` of the
// current resource module) on a push button, pixels of colour `transparent` (0xRRGGBB) left
// out; false when the button, the bitmap or that image is missing.
bool SetButtonStripImage(Dialog& dialog, int id, uint32_t bitmapId, int index, int imageWidth, uint32_t transparent);

}  // namespace plat
