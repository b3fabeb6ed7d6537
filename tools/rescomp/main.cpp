// rescomp: compiles a resource script into C++ plain data.
//   rescomp <script> -o <out.cpp> --symbol <name> [-I <dir>]... [--depfile <file>]
//   rescomp --id-list -o <out.cpp> --symbol <name> <header>...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emit.h"
#include "id_headers.h"
#include "script.h"

namespace {

// Leaves an identical file untouched, so its modification time stays and dependent build steps do
// not rerun. A missing or unreadable file leaves the stream false, which forces the write.
void WriteIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && old == text) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

std::string DepEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

int Usage() {
    std::cerr << "usage: rescomp <script> -o <out.cpp> --symbol <name> [-I <dir>]... [--depfile <file>]\n"
                 "       rescomp --id-list -o <out.cpp> --symbol <name> <header>...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, symbol, depfile;
    std::vector<std::string> inputs, searchDirs;
    bool idList = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument as this option's value. When the option is last, it throws,
        // which the catch below turns into exit code 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "-o")
                out = value();
            else if (a == "--symbol")
                symbol = value();
            else if (a == "-I")
                searchDirs.push_back(value());
            else if (a == "--depfile")
                depfile = value();
            else if (a == "--id-list")
                idList = true;
            else if (!a.empty() && a[0] == '-')
                return Usage();
            else
                inputs.push_back(a);
        } catch (const std::exception& e) {
            std::cerr << "rescomp: " << e.what() << "\n";
            return 2;
        }
    }
    // Exit code 2 means bad usage and 1 means a failed run. The id-list mode takes any number of
    // headers, and script mode takes exactly one script.
    if (out.empty() || symbol.empty() || inputs.empty() || (!idList && inputs.size() != 1)) return Usage();
    try {
        if (idList) {
            std::vector<std::pair<std::string, rescomp::IdConstant>> ids;
            for (const auto& h : inputs) {
                // Keeps only the header's file name, so a.h comes from ids/a.h. With no slash,
                // npos + 1 wraps to 0 and the whole name is kept.
                std::string base = h.substr(h.find_last_of('/') + 1);
                for (auto& c : rescomp::ReadIdHeader(h)) ids.emplace_back(base, c);
            }
            WriteIfChanged(out, rescomp::EmitIdList(ids, symbol));
            return 0;
        }
        rescomp::Script script = rescomp::ParseScript(inputs[0], searchDirs);
        // Always rewritten: the assembler pulls picture files in, so the object must be
        // rebuilt whenever one of them changed.
        std::ofstream o(out, std::ios::binary | std::ios::trunc);
        o << rescomp::EmitTable(script, symbol);
        if (!o) throw std::runtime_error(out + ": cannot be written");
        if (!depfile.empty()) {
            std::string dep = DepEscape(out) + ":";
            // script.inputs holds the top script and every file found through a search, so a
            // change to any of them makes the build system rerun rescomp.
            for (const auto& f : script.inputs) dep += " " + DepEscape(f);
            WriteIfChanged(depfile, dep + "\n");
        }
    } catch (const std::exception& e) {
        std::cerr << "rescomp: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
