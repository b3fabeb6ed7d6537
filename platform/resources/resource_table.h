#pragma once
// The compiled form of a resource script: plain data tables that tools/rescomp writes as C++
// and that a program or a language library links in. Nothing here needs construction, so a
// language library is only data plus two exported functions.
#include <cstddef>
#include <cstdint>

namespace plat {

// Control kinds of dialog templates. The set is closed: rescomp rejects any other kind.
enum class ControlKind : uint8_t {
    LText,      // static text, left aligned
    CText,      // static text, centred
    RText,      // static text, right aligned
    Edit,       // single-line edit (multiline with the style bit)
    Button,     // push button
    DefButton,  // the default push button (Enter presses it)
    CheckBox,
    Radio,
    GroupBox,
    ComboBox,   // drop-down list; its text holds the initial entries separated by '|'
    ListBox,    // its text holds the initial entries separated by '|'
    ListView,   // report-style list
    Slider,     // trackbar
    Progress,
    Icon,       // static picture showing the icon whose id is the text
    DateTime,   // date picker (a time picker with kStyleTime)
    Spin,       // up-down arrows stepping the edit placed just before it in the template
    Tab,        // tab control (its tabs are inserted by the program)
    CheckList,  // list box whose entries each have a check box
    IpAddress,  // four numbers 0-255
    DragList,   // list box whose entries the user reorders by dragging
};

// Style bits of controls (several apply to one kind only).
enum ControlStyle : uint32_t {
    kStyleGroup = 1u << 0,      // starts a new group (radio groups)
    kStyleDisabled = 1u << 1,
    kStyleHidden = 1u << 2,
    kStylePassword = 1u << 3,   // edit shows masked characters
    kStyleMultiline = 1u << 4,
    kStyleReadOnly = 1u << 5,
    kStyleNumber = 1u << 6,     // edit accepts digits only
    kStyleVertical = 1u << 7,   // slider
    kStyleSort = 1u << 8,       // list and combo keep their entries sorted
    kStyleBorder = 1u << 9,
    kStyleNoTabStop = 1u << 10,
    kStyleTime = 1u << 11,         // date-time picker shows the time of day
    kStyleThreeState = 1u << 12,   // check box steps through cleared, checked, indeterminate
    kStyleManual = 1u << 13,       // check box leaves its state to the program
    kStyleMultiSelect = 1u << 14,  // list view: several rows may be selected
};

// Style bits of dialog templates.
enum DialogStyle : uint32_t {
    kDialogChild = 1u << 0,     // a page or an embedded dialog: no frame of its own
    kDialogNoCaption = 1u << 1,
};

struct ControlTemplate {
    int32_t id;            // -1 for static texts nobody addresses
    ControlKind kind;
    uint32_t style;
    const char* text;      // UTF-8
    int16_t x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
    uint32_t id;
    const char* caption;
    const char* fontName;  // empty: the dialog font
    int16_t pointSize;     // 0: the dialog font's size
    uint32_t style;
    int16_t x, y, cx, cy;  // dialog units
    const ControlTemplate* controls;
    uint32_t controlCount;
};

struct StringEntry {
    uint32_t id;
    const char* text;  // UTF-8
};

// Menu items in order; `depth` nests popups (a popup's items follow it at depth + 1).
enum MenuItemFlags : uint8_t {
    kMenuPopup = 1u << 0,
    kMenuSeparator = 1u << 1,
    kMenuGrayed = 1u << 2,
    kMenuChecked = 1u << 3,
};

struct MenuItemTemplate {
    uint32_t id;  // command id; 0 for popups and separators
    uint8_t flags;
    uint8_t depth;
    const char* text;
};

struct MenuTemplate {
    uint32_t id;
    const MenuItemTemplate* items;
    uint32_t itemCount;
};

// Pictures and raw data. Bitmaps and icons are top-down RGB (3 bytes a pixel) with their size;
// raw data ("Origin", "WNDDATA" ...) is kept exactly as the file held it, width and height 0.
struct DataResource {
    const char* type;  // "BITMAP", "ICON" or the raw type name
    uint32_t id;
    int32_t width;
    int32_t height;
    const uint8_t* data;
    size_t size;
};

struct ResourceTable {
    uint32_t version;  // kResourceTableVersion of the compiler that wrote it
    const StringEntry* strings;
    uint32_t stringCount;
    const DialogTemplate* dialogs;
    uint32_t dialogCount;
    const MenuTemplate* menus;
    uint32_t menuCount;
    const DataResource* data;
    uint32_t dataCount;
};

constexpr uint32_t kResourceTableVersion = 1;

// Type names of pictures that scripts declare with `bitmap` and `icon`.
inline constexpr const char kBitmapType[] = "BITMAP";
inline constexpr const char kIconType[] = "ICON";

}  // namespace plat

// What a language library exports (C linkage, looked up by name):
//   int ReceiveSupportLanguage(int applicationId, int* languageId, int* defaultFlag);
//   const plat::ResourceTable* KovaLanguageResources(int applicationId);
extern "C" {
using ReceiveSupportLanguageFn = int (*)(int, int*, int*);
using LanguageResourcesFn = const plat::ResourceTable* (*)(int);
}
inline constexpr const char kReceiveSupportLanguageName[] = "ReceiveSupportLanguage";
inline constexpr const char kLanguageResourcesName[] = "KovaLanguageResources";
