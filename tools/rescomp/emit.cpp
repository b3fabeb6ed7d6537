/*
 * Writes C++ source for a compiled resource script. EmitTable puts the script's strings, dialogs,
 * menus and data into constant arrays inside an anonymous namespace. It ends with one
 * ResourceTable, named by symbol, that points at those arrays with their counts. For a language
 * library it adds two exported functions that hand the table out by application id. Data files are
 * pulled in with assembler .incbin rather than written as byte arrays. EmitIdList writes the id
 * constants gathered from headers as a second table with its count.
 */
#include "emit.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "kinds.h"

namespace rescomp {
namespace {

// Makes a C string literal. Quotes and backslashes are escaped, and control bytes and DEL become
// three-digit octal escapes, so a digit that follows cannot extend them; a tab becomes \011. Bytes
// of 0x80 and up pass through unchanged.
std::string Literal(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A word with no enumerator falls back to LText.
std::string KindExpression(const std::string& word) {
    const char* e = KindEnumerator(word);  // the parser admits only known kinds
    return std::string("plat::ControlKind::") + (e ? e : "LText");
}

}  // namespace

std::string EmitTable(const Script& script, const std::string& symbol) {
    std::ostringstream o;
    o << "// Written by rescomp; edit the resource script instead.\n"
      << "#include \"platform/resources/resource_table.h\"\n\n";

    // Picture and raw bytes are taken from their files by the assembler, which is much
    // faster to build than a byte array in C++.
    for (size_t i = 0; i < script.data.size(); ++i) {
        // Each data item gets a hidden label named after its index, e.g. symbol_data2 for the
        // third. It holds d.size bytes of the file from d.offset, aligned to 16 and followed by
        // one zero byte.
        const Data& d = script.data[i];
        std::string name = symbol + "_data" + std::to_string(i);
        o << "asm(\".section .rodata\\n.balign 16\\n.globl " << name << "\\n.hidden " << name << "\\n"
          << name << ":\\n.incbin \\\"" << d.path << "\\\"";
        o << ", " << d.offset << ", " << d.size << "\\n.byte 0\\n.previous\\n\");\n";
        // The array is declared extern "C", so its C++ name matches the assembler label.
        o << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char " << name << "[];\n";
    }
    o << "\nnamespace {\n\n";

    std::vector<std::pair<uint32_t, std::string>> strings(script.strings.begin(), script.strings.end());
    if (!strings.empty()) {
        // An empty category gets no array, because a zero-length array is not valid C++; the table
        // then holds nullptr and a count of 0.
        o << "const plat::StringEntry kStrings[] = {\n";
        for (const auto& [id, text] : strings) o << "    {" << id << ", " << Literal(text) << "},\n";
        o << "};\n\n";
    }

    std::vector<const Dialog*> dialogs;
    for (const auto& d : script.dialogs) dialogs.push_back(&d);
    // Dialogs and menus are written in ascending id order. The sort runs over pointers, so the
    // script's entries are not copied.
    std::sort(dialogs.begin(), dialogs.end(), [](auto a, auto b) { return a->id < b->id; });
    for (const Dialog* d : dialogs) {
        // A dialog without controls gets no control array and is listed with nullptr and 0.
        if (d->controls.empty()) continue;
        o << "const plat::ControlTemplate kDialog" << d->id << "[] = {\n";
        for (const auto& c : d->controls)
            o << "    {" << c.id << ", " << KindExpression(c.kind) << ", " << c.style << "u, " << Literal(c.text)
              << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "},\n";
        o << "};\n";
    }
    if (!dialogs.empty()) {
        o << "\nconst plat::DialogTemplate kDialogs[] = {\n";
        for (const Dialog* d : dialogs) {
            o << "    {" << d->id << ", " << Literal(d->caption) << ", " << Literal(d->fontName) << ", "
              << d->pointSize << ", " << d->style << "u, " << d->x << ", " << d->y << ", " << d->cx << ", "
              << d->cy << ", ";
            if (d->controls.empty())
                o << "nullptr, 0},\n";
            else
                o << "kDialog" << d->id << ", " << d->controls.size() << "},\n";
        }
        o << "};\n\n";
    }

    std::vector<const Menu*> menus;
    for (const auto& m : script.menus) menus.push_back(&m);
    std::sort(menus.begin(), menus.end(), [](auto a, auto b) { return a->id < b->id; });
    for (const Menu* m : menus) {
        if (m->items.empty()) continue;
        o << "const plat::MenuItemTemplate kMenu" << m->id << "[] = {\n";
        for (const auto& it : m->items)
            o << "    {" << it.id << ", " << int(it.flags) << ", " << int(it.depth) << ", " << Literal(it.text)
              << "},\n";
        o << "};\n";
    }
    if (!menus.empty()) {
        o << "\nconst plat::MenuTemplate kMenus[] = {\n";
        for (const Menu* m : menus) {
            if (m->items.empty())
                o << "    {" << m->id << ", nullptr, 0},\n";
            else
                o << "    {" << m->id << ", kMenu" << m->id << ", " << m->items.size() << "},\n";
        }
        o << "};\n\n";
    }

    if (!script.data.empty()) {
        o << "const plat::DataResource kData[] = {\n";
        for (size_t i = 0; i < script.data.size(); ++i) {
            const Data& d = script.data[i];
            o << "    {" << Literal(d.type) << ", " << d.id << ", " << d.width << ", " << d.height << ", "
              << symbol << "_data" << i << ", " << d.size << "u},\n";
        }
        o << "};\n\n";
    }
    o << "}  // namespace\n\n";

    // The extern declaration gives the const table external linkage, which a namespace-scope const
    // object would otherwise lack.
    o << "extern const plat::ResourceTable " << symbol << ";\n"
      << "const plat::ResourceTable " << symbol << " = {\n    plat::kResourceTableVersion,\n"
      << "    " << (strings.empty() ? "nullptr" : "kStrings") << ", " << strings.size() << ",\n"
      << "    " << (dialogs.empty() ? "nullptr" : "kDialogs") << ", " << dialogs.size() << ",\n"
      << "    " << (menus.empty() ? "nullptr" : "kMenus") << ", " << menus.size() << ",\n"
      << "    " << (script.data.empty() ? "nullptr" : "kData") << ", " << script.data.size() << ",\n};\n";

    // Only a language library gets Serves and the two exported functions, and both functions
    // refuse any application id that is not listed.
    if (script.library.present) {
        const auto& lib = script.library;
        o << "\nnamespace {\nbool Serves(int applicationId) {\n    switch (applicationId) {\n";
        // Each listed id becomes a case label falling through to return true. An empty list leaves
        // only default, so every id is refused.
        for (int app : lib.applications) o << "        case " << app << ":\n";
        o << "            return true;\n        default:\n            return false;\n    }\n}\n}  // namespace\n\n"
          << "extern \"C\" __attribute__((visibility(\"default\"))) int ReceiveSupportLanguage(int applicationId, "
             "int* languageId, int* defaultFlag) {\n"
          << "    if (!Serves(applicationId)) return 0;\n"
          << "    if (languageId) *languageId = " << lib.languageId << ";\n"
          << "    if (defaultFlag) *defaultFlag = " << (lib.isDefault ? 1 : 0) << ";\n"
          << "    return 1;\n}\n\n"
          << "extern \"C\" __attribute__((visibility(\"default\"))) const plat::ResourceTable* "
             "KovaLanguageResources(int applicationId) {\n"
          << "    return Serves(applicationId) ? &" << symbol << " : nullptr;\n}\n";
    }
    return o.str();
}

std::string EmitIdList(const std::vector<std::pair<std::string, IdConstant>>& ids, const std::string& symbol) {
    std::ostringstream o;
    o << "// Written by rescomp from the resource id headers.\n"
      << "#include \"platform/resources/resource_id_list.h\"\n\n"
      << "extern const plat::ResourceIdEntry " << symbol << "[];\n"
      << "extern const unsigned " << symbol << "Count;\n"
      << "const plat::ResourceIdEntry " << symbol << "[] = {\n";
    for (const auto& [header, c] : ids)
        o << "    {" << Literal(header) << ", " << Literal(c.name) << ", " << c.value << "},\n";
    // An empty list still gets one placeholder entry, since a zero-length array is not valid C++.
    // The count stays 0, so the entry is not counted.
    if (ids.empty()) o << "    {\"\", \"\", 0},\n";
    o << "};\nconst unsigned " << symbol << "Count = " << ids.size() << ";\n";
    return o.str();
}

}  // namespace rescomp
