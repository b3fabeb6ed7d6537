// skingen: draws the programs' skin pictures and the language library's pictures at build
// time.   skingen server <folder>     skingen english <folder>     skingen noticedesk <folder>
//          skingen okarin <folder>     skingen okarin-module <folder>
#include <cstdio>
#include <exception>
#include <string>

#include "language_pictures.h"
#include "notice_pictures.h"
#include "okarin_pictures.h"
#include "okarin_skin.h"
#include "remote_skin.h"
#include "server_skin.h"
#include "viewer_skin.h"

// Exactly one picture-set name and one folder are required; exit code 2 means bad usage or an
// unknown set, 1 a failed writer, 0 success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skingen server|english|noticedesk|viewer <folder>\n");
        return 2;
    }
    std::string what = argv[1];
    // Writers report failures by throwing, as WriteFile does on a failed write, so any
    // std::exception is caught and printed here.
    try {
        // Each name selects one writer, which receives the folder unchanged.
        if (what == "server")
            skingen::WriteServerSkin(argv[2]);
        else if (what == "english")
            skingen::WriteLanguagePictures(argv[2]);
        else if (what == "noticedesk")
            skingen::WriteNoticePictures(argv[2]);
        else if (what == "viewer")
            skingen::WriteViewerSkin(argv[2]);
        else if (what == "okarin")
            skingen::WriteOkarinSkin(argv[2]);
        else if (what == "okarin-english")
            skingen::WriteOkarinLanguagePictures(argv[2]);
        else if (what == "okarin-module")
            skingen::WriteOkarinModulePictures(argv[2]);
        else if (what == "zeltremote")
            skingen::WriteRemoteSkin(argv[2]);
        else {
            std::fprintf(stderr, "skingen: unknown picture set '%s'\n", what.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skingen: %s\n", e.what());
        return 1;
    }
    return 0;
}
