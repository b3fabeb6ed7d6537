/*
 * Parses a resource script into a Script. Each line is split into tokens and dispatched by
 * Statement. Top-level statements write straight into the Script. A dialog or menu statement opens
 * a block, and every later line goes to that block until its end. Included files are read
 * recursively by ReadFile, which saves and restores the current file, line and first search
 * folder. Numbers may be names from ids headers or the built-in ids. Every error is thrown through
 * Fail as file:line: message.
 */
#include "script.h"

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include "id_headers.h"
#include "kinds.h"

namespace fs = std::filesystem;

namespace rescomp {
namespace {

// quoted separates "end" written in quotes from the keyword end. A quoted token can never be a
// number, a statement word or a style.
struct Token {
    std::string text;
    bool quoted = false;
};

// Each style word is one bit, and the words on a control line are ORed together. For example,
// group disabled gives 1 | 2 = 3, and a repeated word only sets its bit again.
const std::map<std::string, uint32_t> kControlStyles = {
    {"group", 1u << 0},     {"disabled", 1u << 1}, {"hidden", 1u << 2},   {"password", 1u << 3},
    {"multiline", 1u << 4}, {"readonly", 1u << 5}, {"number", 1u << 6},   {"vertical", 1u << 7},
    {"sort", 1u << 8},      {"border", 1u << 9},   {"notabstop", 1u << 10},
    {"time", 1u << 11},     {"threestate", 1u << 12}, {"manual", 1u << 13}, {"multiselect", 1u << 14}};
const std::map<std::string, uint32_t> kDialogStyles = {{"child", 1u << 0}, {"nocaption", 1u << 1}};
// These are preloaded into names_, so scripts can use them without an ids header. An ids header
// may repeat one only with the same value. IDC_STATIC is -1, so Id rejects it and only a control
// id accepts it.
const std::map<std::string, long> kBuiltinIds = {{"IDOK", 1},     {"IDCANCEL", 2}, {"IDABORT", 3},
                                                 {"IDRETRY", 4},  {"IDIGNORE", 5}, {"IDYES", 6},
                                                 {"IDNO", 7},     {"IDC_STATIC", -1}};

class Parser {
public:
    Parser(std::string path, std::vector<std::string> searchDirs)
        : path_(std::move(path)), searchDirs_(std::move(searchDirs)) {
        // The first slot is reserved for the folder of the file being read. ReadFile overwrites it
        // for each included file, and the -I folders follow it.
        searchDirs_.insert(searchDirs_.begin(), fs::absolute(path_).parent_path().string());
        names_ = kBuiltinIds;
    }

    // A Parser is meant for one call, because Run moves script_ out. A block still open at the end
    // of the top file is an error here. Included files are checked inside ReadFile.
    Script Run() {
        ReadFile(path_);
        if (dialog_) Fail("dialog " + std::to_string(dialog_->id) + " has no end");
        if (menu_) Fail("menu " + std::to_string(menu_->id) + " has no end");
        return std::move(script_);
    }

private:
    // Reads one file's statements. An included file is read in place, with its own folder
    // first in the search path, so programs can share templates without copying them.
    void ReadFile(const std::string& path) {
        std::ifstream in(path);
        if (!in) throw std::runtime_error(path + ": cannot be read");
        std::string absolute = fs::absolute(path).lexically_normal().string();
        if (std::find(open_.begin(), open_.end(), absolute) != open_.end())
            Fail("include loop through " + absolute);
        // At most 8 files can be open at once, so with 8 already open the next include fails.
        if (open_.size() >= 8) Fail("includes nested too deeply");
        // Only the outermost file is recorded here, because every included file was already
        // recorded by FindFile.
        if (open_.empty()) script_.inputs.push_back(absolute);
        open_.push_back(absolute);
        // The outer state is saved so that errors after the include returns report the including
        // file and its line again.
        std::string outerPath = path_;
        int outerLine = lineNo_;
        std::string outerDir = searchDirs_.front();
        path_ = path;
        lineNo_ = 0;
        searchDirs_.front() = fs::path(absolute).parent_path().string();
        std::string line;
        while (std::getline(in, line)) {
            ++lineNo_;
            std::vector<Token> t = Tokenize(line);
            if (t.empty()) continue;
            Statement(t);
        }
        // dialog_ and menu_ are shared across files, so an included file must close every block it
        // opens.
        if (open_.size() > 1 && (dialog_ || menu_)) Fail("an included file ends inside a block");
        open_.pop_back();
        path_ = outerPath;
        lineNo_ = outerLine;
        searchDirs_.front() = outerDir;
    }

    // path_ and lineNo_ always name the file and line currently being read, including inside
    // includes.
    [[noreturn]] void Fail(const std::string& message) const {
        throw std::runtime_error(path_ + ":" + std::to_string(lineNo_) + ": " + message);
    }

    // Splits a line on spaces, tabs and CR, so CRLF files work. Outside quotes, # ends the line. A
    // bare word stops at whitespace, a quote or #. For example, item 5 "A\tB"#x gives item, 5 and
    // a quoted A<tab>B.
    std::vector<Token> Tokenize(const std::string& line) const {
        std::vector<Token> out;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                Token tok{"", true};
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char d = line[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d == '\\') {
                        // A backslash at the end of the line leaves closed false, so it is
                        // reported as an unclosed string.
                        if (i >= line.size()) break;
                        char e = line[i++];
                        switch (e) {
                            case 'n': tok.text += '\n'; break;
                            case 't': tok.text += '\t'; break;
                            case '\\': tok.text += '\\'; break;
                            case '"': tok.text += '"'; break;
                            default: Fail(std::string("unknown escape \\") + e);
                        }
                    } else {
                        tok.text += d;
                    }
                }
                if (!closed) Fail("string without its closing quote");
                out.push_back(tok);
            } else {
                size_t j = i;
                while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' &&
                       line[j] != '"' && line[j] != '#')
                    ++j;
                out.push_back({line.substr(i, j - i), false});
                i = j;
            }
        }
        return out;
    }

    // Names are tried first, then std::stol with base 0, so 0x1F is 31 and 010 is 8. The whole
    // token must be used, so 12px fails. Out-of-range values throw inside stol and end in the same
    // error.
    long Number(const Token& t) const {
        if (t.quoted) Fail("a number was expected, not \"" + t.text + "\"");
        auto named = names_.find(t.text);
        if (named != names_.end()) return named->second;
        try {
            size_t used = 0;
            long v = std::stol(t.text, &used, 0);
            if (used == t.text.size()) return v;
        } catch (const std::exception&) {
        }
        Fail("unknown name or bad number '" + t.text + "'");
    }

    // Resource ids are 0 to 0xFFFF.
    uint32_t Id(const Token& t) const {
        long v = Number(t);
        if (v < 0 || v > 0xFFFF) Fail("resource id out of range: " + t.text);
        return static_cast<uint32_t>(v);
    }

    const std::string& Quoted(const Token& t) const {
        if (!t.quoted) Fail("a quoted text was expected, not '" + t.text + "'");
        return t.text;
    }

    // The range is that of a signed 16-bit value.
    int Coord(const Token& t) const {
        long v = Number(t);
        if (v < -32768 || v > 32767) Fail("coordinate out of range");
        return static_cast<int>(v);
    }

    // Checks only the minimum count. Each caller decides whether extra tokens are an error.
    void Need(const std::vector<Token>& t, size_t n, const char* form) const {
        if (t.size() < n) Fail(std::string("too few fields; the form is: ") + form);
    }

    // Searches the current file's folder first, then the -I folders, and returns the first match.
    // Each match is added to script_.inputs for the depfile, so a file used twice is listed twice.
    std::string FindFile(const std::string& name) {
        for (const auto& dir : searchDirs_) {
            fs::path p = fs::path(dir) / name;
            if (fs::exists(p)) {
                std::string abs = fs::absolute(p).lexically_normal().string();
                if (abs.find_first_of("\"\\\n") != std::string::npos) Fail("unusable file path: " + abs);
                script_.inputs.push_back(abs);
                return abs;
            }
        }
        Fail("file not found: " + name);
    }

    void Statement(const std::vector<Token>& t) {
        const std::string& w = t[0].text;
        if (t[0].quoted) Fail("a statement cannot start with a quoted text");
        // While a block is open, every line goes to the block handler. There, include or string is
        // refused as an unknown control kind or menu statement.
        if (dialog_) return DialogLine(t);
        if (menu_) return MenuLine(t);
        if (w == "include") {
            Need(t, 2, "include \"file.rc\"");
            if (t.size() > 2) Fail("unexpected text after the file name");
            ReadFile(FindFile(Quoted(t[1])));
        } else if (w == "ids") {
            Need(t, 2, "ids \"file\"");
            for (const auto& c : ReadIdHeader(FindFile(Quoted(t[1])))) {
                // A name repeated with the same value is accepted, so two headers may share a
                // constant.
                auto [it, fresh] = names_.emplace(c.name, c.value);
                if (!fresh && it->second != c.value) Fail("name " + c.name + " defined twice");
            }
        } else if (w == "library") {
            Library(t);
        } else if (w == "string") {
            Need(t, 3, "string <id> \"text\"");
            if (t.size() > 3) Fail("unexpected text after the string");
            uint32_t id = Id(t[1]);
            // strings is keyed by id, and emplace fails when the id already exists.
            if (!script_.strings.emplace(id, Quoted(t[2])).second)
                Fail("string " + std::to_string(id) + " defined twice");
        } else if (w == "dialog") {
            DialogHead(t);
        } else if (w == "menu") {
            Need(t, 2, "menu <id>");
            Menu m;
            m.id = Id(t[1]);
            // Only finished menus are checked. No other menu can be open here, because an open
            // menu takes every line.
            for (const auto& other : script_.menus)
                if (other.id == m.id) Fail("menu " + std::to_string(m.id) + " defined twice");
            menu_ = std::make_unique<Menu>(m);
            // Items directly under the menu get depth 0.
            depth_ = 0;
        } else if (w == "bitmap" || w == "icon") {
            Need(t, 3, "bitmap|icon <id> \"file.ppm\"");
            Picture(w == "bitmap" ? "BITMAP" : "ICON", Id(t[1]), FindFile(Quoted(t[2])));
        } else if (w == "raw") {
            Need(t, 4, "raw \"type\" <id> \"file\"");
            Data d;
            d.type = Quoted(t[1]);
            if (d.type.empty()) Fail("empty type name");
            d.id = Id(t[2]);
            d.path = FindFile(Quoted(t[3]));
            // A raw resource is the whole file, so offset stays 0.
            d.size = fs::file_size(d.path);
            AddData(std::move(d));
        } else {
            Fail("unknown statement '" + w + "'");
        }
    }

    // For example, library 7 default serves 1 2 gives languageId 7, isDefault true and
    // applications {1, 2}. Need(4) ensures t[2] exists. When default is present, serves must be
    // t[3].
    void Library(const std::vector<Token>& t) {
        if (script_.library.present) Fail("library given twice");
        Need(t, 4, "library <language id> [default] serves <application id>...");
        auto& lib = script_.library;
        lib.present = true;
        lib.languageId = static_cast<int>(Number(t[1]));
        size_t i = 2;
        if (t[i].text == "default") {
            lib.isDefault = true;
            ++i;
        }
        if (i >= t.size() || t[i].text != "serves") Fail("'serves' expected");
        for (++i; i < t.size(); ++i) lib.applications.push_back(static_cast<int>(Number(t[i])));
        if (lib.applications.empty()) Fail("a library serves at least one application id");
    }

    void DialogHead(const std::vector<Token>& t) {
        Need(t, 7, "dialog <id> <x> <y> <cx> <cy> \"caption\" [child] [nocaption] [font \"name\" <points>]");
        Dialog d;
        d.id = Id(t[1]);
        d.x = Coord(t[2]);
        d.y = Coord(t[3]);
        d.cx = Coord(t[4]);
        d.cy = Coord(t[5]);
        d.caption = Quoted(t[6]);
        // Styles and font may come in any order after the caption. font takes the next two tokens.
        // A quoted "font" is treated as a style and fails.
        for (size_t i = 7; i < t.size(); ++i) {
            if (t[i].text == "font" && !t[i].quoted) {
                if (i + 2 >= t.size()) Fail("font \"name\" <points> expected");
                d.fontName = Quoted(t[i + 1]);
                d.pointSize = static_cast<int>(Number(t[i + 2]));
                i += 2;
                continue;
            }
            auto s = kDialogStyles.find(t[i].text);
            if (t[i].quoted || s == kDialogStyles.end()) Fail("unknown dialog style '" + t[i].text + "'");
            d.style |= s->second;
        }
        // Only width and height must be positive. The position may be negative within the Coord
        // range.
        if (d.cx <= 0 || d.cy <= 0) Fail("dialog without a size");
        for (const auto& other : script_.dialogs)
            if (other.id == d.id) Fail("dialog " + std::to_string(d.id) + " defined twice");
        dialog_ = std::make_unique<Dialog>(d);
    }

    void DialogLine(const std::vector<Token>& t) {
        // end moves the finished dialog into the script and closes the block.
        if (t[0].text == "end") {
            if (t.size() > 1) Fail("unexpected text after end");
            script_.dialogs.push_back(std::move(*dialog_));
            dialog_.reset();
            return;
        }
        Need(t, 7, "<kind> <id> \"text\" <x> <y> <cx> <cy> [style...]");
        if (!KindEnumerator(t[0].text))
            Fail("unknown control kind '" + t[0].text + "'");
        Control c;
        c.kind = t[0].text;
        // Control ids range from -1 to 0xFFFF. Only -1, as with IDC_STATIC, may repeat within one
        // dialog.
        long id = Number(t[1]);
        if (id < -1 || id > 0xFFFF) Fail("control id out of range");
        c.id = static_cast<int32_t>(id);
        c.text = Quoted(t[2]);
        c.x = Coord(t[3]);
        c.y = Coord(t[4]);
        c.cx = Coord(t[5]);
        c.cy = Coord(t[6]);
        if (c.cx <= 0 || c.cy <= 0) Fail("control without a size");
        for (size_t i = 7; i < t.size(); ++i) {
            auto s = kControlStyles.find(t[i].text);
            if (t[i].quoted || s == kControlStyles.end()) Fail("unknown control style '" + t[i].text + "'");
            c.style |= s->second;
        }
        if (c.id >= 0)
            for (const auto& other : dialog_->controls)
                if (other.id == c.id) Fail("control " + std::to_string(c.id) + " used twice in one dialog");
        dialog_->controls.push_back(std::move(c));
    }

    // Menus are stored as one flat list, where depth_ counts the open popups. For menu 5 / popup
    // "File" / item 10 "Open" / end / end, the popup gets depth 0 and the item depth 1. The first
    // end closes the popup, and the second stores the menu.
    void MenuLine(const std::vector<Token>& t) {
        const std::string& w = t[0].text;
        if (w == "end") {
            if (depth_ == 0) {
                script_.menus.push_back(std::move(*menu_));
                menu_.reset();
            } else {
                --depth_;
            }
            return;
        }
        MenuItem item;
        item.depth = static_cast<uint8_t>(depth_);
        size_t next = 0;
        if (w == "popup") {
            Need(t, 2, "popup \"text\"");
            item.flags = 1;  // kMenuPopup
            item.text = Quoted(t[1]);
            next = 2;
        } else if (w == "item") {
            Need(t, 3, "item <id> \"text\" [grayed] [checked]");
            item.id = Id(t[1]);
            item.text = Quoted(t[2]);
            next = 3;
        } else if (w == "separator") {
            item.flags = 2;  // kMenuSeparator
            next = 1;
        } else {
            Fail("unknown menu statement '" + w + "'");
        }
        for (size_t i = next; i < t.size(); ++i) {
            // grayed is bit 4 and checked is bit 8, so a grayed popup has flags 1 | 4 = 5. Popups
            // and separators keep id 0.
            if (t[i].text == "grayed" && !t[i].quoted)
                item.flags |= 4;
            else if (t[i].text == "checked" && !t[i].quoted)
                item.flags |= 8;
            else
                Fail("unknown menu item style '" + t[i].text + "'");
        }
        menu_->items.push_back(std::move(item));
        if (w == "popup") {
            // The popup item is pushed before this check, but the throw discards it. Item depths
            // therefore reach at most 8.
            if (depth_ >= 8) Fail("menus nest too deep");
            ++depth_;
        }
    }

    // Binary PPM (P6, maximum 255): the header gives the size, the pixels follow it.
    void Picture(const char* type, uint32_t id, const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads one decimal header field after skipping whitespace and # comments. The character
        // that ends the number is consumed too. The loop stops past 100000 to keep the value
        // bounded.
        auto field = [&]() -> long {
            int c = in.get();
            while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
                if (c == '#')
                    while (c != '\n' && c != EOF) c = in.get();
                c = in.get();
            }
            long v = 0;
            bool any = false;
            while (c >= '0' && c <= '9') {
                v = v * 10 + (c - '0');
                any = true;
                if (v > 100000) break;
                c = in.get();
            }
            if (!any) Fail(file + ": bad picture header");
            return v;
        };
        char magic[2] = {};
        in.read(magic, 2);
        if (!in || magic[0] != 'P' || magic[1] != '6') Fail(file + ": not a binary PPM picture");
        Data d;
        d.type = type;
        d.id = id;
        d.path = file;
        d.width = static_cast<int>(field());
        d.height = static_cast<int>(field());
        if (field() != 255) Fail(file + ": only 8-bit pictures are supported");
        // Because field consumed the single byte after 255, tellg points at the first pixel byte.
        d.offset = static_cast<uint64_t>(in.tellg());
        // There are three bytes per pixel, so 640 x 480 gives 921600 bytes. The file may be
        // longer, but not shorter.
        d.size = static_cast<uint64_t>(d.width) * d.height * 3;
        if (d.width <= 0 || d.height <= 0 || fs::file_size(file) < d.offset + d.size)
            Fail(file + ": picture data is short");
        AddData(std::move(d));
    }

    void AddData(Data d) {
        for (const auto& other : script_.data) {
            // Types are compared without case, so raw "bitmap" 3 collides with bitmap 3.
            bool sameType = other.type.size() == d.type.size() &&
                            std::equal(other.type.begin(), other.type.end(), d.type.begin(),
                                       [](char a, char b) { return std::tolower(a) == std::tolower(b); });
            if (sameType && other.id == d.id) Fail(d.type + " " + std::to_string(d.id) + " defined twice");
        }
        script_.data.push_back(std::move(d));
    }

    // path_ and lineNo_ belong to the file currently being read. At most one of dialog_ and menu_
    // is non-null, and it is set while its block is open.
    std::string path_;
    std::vector<std::string> open_;  // the files being read, outermost first
    std::vector<std::string> searchDirs_;
    std::map<std::string, long> names_;
    int lineNo_ = 0;
    Script script_;
    std::unique_ptr<Dialog> dialog_;
    std::unique_ptr<Menu> menu_;
    int depth_ = 0;
};

}  // namespace

// Each call uses a fresh Parser, so no state carries over between scripts.
Script ParseScript(const std::string& path, const std::vector<std::string>& searchDirs) {
    return Parser(path, searchDirs).Run();
}

}  // namespace rescomp
