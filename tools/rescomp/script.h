#pragma once
// A parsed resource script. The format is line oriented, one statement a line:
//
//   # comment
//   ids "path/to/ids.h"                      named constants usable wherever a number goes
//   library <language id> [default] serves <application id>...
//   string <id> "text"
//   dialog <id> <x> <y> <cx> <cy> "caption" [child] [nocaption] [font "name" <points>]
//     <kind> <id> "text" <x> <y> <cx> <cy> [style...]
//   end
//   menu <id>
//     popup "text"
//       item <id> "text" [grayed] [checked]
//       separator
//     end
//   end
//   bitmap <id> "file.ppm"    icon <id> "file.ppm"    raw "<type>" <id> "file"
//
// Rectangles are x, y, width, height in dialog units. There is no preprocessor.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rescomp {

struct Control {
    int32_t id = -1;
    std::string kind;  // as written; validated against the closed set
    uint32_t style = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    uint32_t id = 0;
    std::string caption;
    std::string fontName;
    int pointSize = 0;
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<Control> controls;
};

struct MenuItem {
    uint32_t id = 0;
    uint8_t flags = 0;
    uint8_t depth = 0;
    std::string text;
};

struct Menu {
    uint32_t id = 0;
    std::vector<MenuItem> items;
};

struct Data {
    std::string type;  // BITMAP, ICON or a raw type name
    uint32_t id = 0;
    std::string path;  // absolute
    int width = 0, height = 0;
    uint64_t offset = 0;  // bytes to skip in the file (picture header)
    uint64_t size = 0;
};

struct Library {
    bool present = false;
    int languageId = 0;
    bool isDefault = false;
    std::vector<int> applications;
};

struct Script {
    std::map<uint32_t, std::string> strings;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<Data> data;
    Library library;
    std::vector<std::string> inputs;  // every file read, for the depfile
};

// Parses `path`; files named in the script are looked up beside it, then in `searchDirs`.
// Throws std::runtime_error("file:line: message") on any error.
Script ParseScript(const std::string& path, const std::vector<std::string>& searchDirs);

}  // namespace rescomp
