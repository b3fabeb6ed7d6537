/*
 * Finds and parses the modem list file into ModemDevice entries, and keeps a process-wide,
 * mutex-guarded map of media modes learnt by probing; ReadModemList fills those in for entries
 * that name none. EnumTapiDevices, outside the namespace, filters the list by a mode mask.
 */
#include "platform/modem/modem_devices.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/base/user_folders.h"

namespace plat {
namespace {

std::mutex g_probedLock;
std::map<std::string, int> g_probed;  // device path -> media modes

// Strips spaces, tabs and carriage returns at both ends; " a b\r" gives "a b", and an all-blank
// string gives "".
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

std::string ModemListPath() {
    // A set but empty KOVA_MODEM_LIST falls through to the config folder.
    if (const char* p = std::getenv("KOVA_MODEM_LIST"); p && *p) return p;
    const std::string config = plat::UserConfigFolder();
    // With no config folder the path is empty, the file open in ReadModemList fails, and no modems
    // are listed.
    return config.empty() ? std::string() : config + "/kova/modems.conf";
}

std::vector<ModemDevice> ParseModemList(const std::string& text, std::vector<std::string>* problems) {
    std::vector<ModemDevice> list;
    std::istringstream in(text);
    std::string line;
    // Counts every line, blank and comment lines included, so reported numbers match the file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        const size_t eq = t.find('=');
        ModemDevice d;
        // Without '=', the name stays empty and the line is reported.
        if (eq != std::string::npos) d.name = Trim(t.substr(0, eq));
        std::istringstream words(eq == std::string::npos ? "" : t.substr(eq + 1));
        words >> d.path;
        // The first word after '=' is the path, which must be absolute.
        bool ok = !d.name.empty() && !d.path.empty() && d.path[0] == '/';
        // Stops at the first unknown word; a repeated mode simply ORs in again. "Spare =
        // /dev/ttyS1 data nosignals" gives name "Spare", path "/dev/ttyS1", mediaModes 16,
        // noSignals true.
        for (std::string w; ok && words >> w;) {
            if (w == "data") d.mediaModes |= kMediaData;
            else if (w == "voice") d.mediaModes |= kMediaVoice;
            else if (w == "nosignals") d.noSignals = true;
            else ok = false;
        }
        if (!ok) {
            if (problems) problems->push_back("modem list line " + std::to_string(number) + " skipped: " + t);
            continue;
        }
        list.push_back(std::move(d));
    }
    return list;
}

std::vector<ModemDevice> ReadModemList() {
    std::ifstream file(ModemListPath());
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> problems;
    auto list = ParseModemList(text.str(), &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    std::lock_guard<std::mutex> hold(g_probedLock);
    for (ModemDevice& d : list) {
        const auto it = g_probed.find(d.path);
        // Modes written in the file win; probe results only fill entries that give none.
        if (d.mediaModes == 0 && it != g_probed.end()) d.mediaModes = it->second;
    }
    return list;
}

void RememberMediaModes(const std::string& path, int mediaModes) {
    std::lock_guard<std::mutex> hold(g_probedLock);
    // Zero erases the entry rather than storing a zero that would change nothing.
    if (mediaModes == 0) g_probed.erase(path);
    else g_probed[path] = mediaModes;
}

}  // namespace plat

void EnumTapiDevices(std::vector<std::string>& names, int mask) {
    for (const plat::ModemDevice& d : plat::ReadModemList())
        if ((d.mediaModes & mask) == mask) names.push_back(d.name);
}
