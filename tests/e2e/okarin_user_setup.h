#pragma once
// The browser control as its user leaves it before the viewer opens (the server and account in
// its address book, the first camera's sound on, the sound library's output a file), and what
// a test reads back from the viewer's window: shared by the tests that run the control's host
// against the server program.
#include <QtGui/QImage>

#include <string>

#include "server_setup.h"

namespace kova_test {

// The viewer's live cells: all sixteen show at once.
inline constexpr int kViewerCells = 16;
// What a few of the microphone's packets leave in the sound output's file.
inline constexpr long kPlayedSoundBytes = 640;

// Writes the control's address book (`address` with `account`, its password protected as the
// settings dialog stores it) and turns the first camera's sound on, into the profile of this
// process's environment.
void WriteControlUserSetup(const std::string& address, const ServerAccount& account);

// The sound library's default output as a raw file: the configuration (for ALSA_CONFIG_PATH)
// is written to `config` and sends every sample to `sink`.
void WriteSoundFileOutput(const std::string& config, const std::string& sink);

// The size of the file the sound went to; 0 when there is none.
long PlayedSoundBytes(const std::string& sink);

// A cell of the viewer's window shows a live picture: its camera's picture (not one flat
// colour) and the blue "Live" label at its bottom right.
bool ViewerCellIsLive(const QImage& viewer, int cell);

}  // namespace kova_test
