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
// $XDG_CONFIG_HOME/kova/modems.conf (~/.config when unset).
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
// The modems of the list file (empty when there is none); problems go to stderr.
std::vector<ModemDevice> ReadModemList();

}  // namespace plat

// Appends the name of every modem whose media modes include every bit of `mask` (0: all).
void EnumTapiDevices(std::vector<std::string>& names, int mask);
