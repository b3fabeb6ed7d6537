#pragma once
// The modems of this PC, from a small list file that the administrator keeps, one modem a
// line:
//
//     # name = device path, then what it can carry
//     Office modem = /dev/ttyUSB0 data voice
//     Spare = /dev/ttyS1 data nosignals
//
// "data" and "voice" are the media modes; "nosignals" says the cable carries no modem
// signals (the carrier is then watched in band). The list lives in $KOVA_MODEM_LIST, else in
// $XDG_CONFIG_HOME/kova/modems.conf (~/.config when it is unset or not an absolute path).
#include <string>
#include <vector>

namespace plat {

inline constexpr int kMediaVoice = 8;   // automated voice
inline constexpr int kMediaData = 16;   // data modem

struct ModemDevice {
    std::string name;
    std::string path;
    int mediaModes = 0;
    bool noSignals = false;
};

std::string ModemListPath();
// Parses a list; lines that cannot be read are skipped and described in `problems`.
std::vector<ModemDevice> ParseModemList(const std::string& text, std::vector<std::string>* problems);
// The modems of the list file (empty when there is none); problems go to stderr. An entry
// that names no media modes gets those its modem reported to the probe, if it was asked.
std::vector<ModemDevice> ReadModemList();

// What the probe learnt of the modem on `path`, for the entries that leave it out; 0 forgets.
void RememberMediaModes(const std::string& path, int mediaModes);

}  // namespace plat

// Appends the name of every modem whose media modes include every bit of `mask` (0: all).
void EnumTapiDevices(std::vector<std::string>& names, int mask);
