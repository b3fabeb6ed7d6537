#include "okarin_pictures.h"

#include "canvas.h"
#include "language_pictures.h"

namespace skingen {

void WriteOkarinLanguagePictures(const std::string& folder) {
    // The same browse picture as the server's dialogs, so both programs look alike.
    WritePpm(folder + "/okarin274.ppm", ButtonIcon('.'));
}

// The control's picture in a tool box: a camera on a stand, 16x15 as tool boxes show them.
void WriteOkarinModulePictures(const std::string& folder) {
    Canvas c(16, 15, {192, 192, 192});
    const Rgb body{50, 90, 160}, dark{30, 30, 30}, lens{200, 220, 240};
    c.FillRect(2, 3, 10, 6, body);
    c.FillPolygon({{12, 4}, {15, 2}, {15, 10}, {12, 8}}, body);
    c.FillEllipse(5.5, 6, 1.8, 1.8, lens, lens);
    c.FillRect(6, 9, 2, 3, dark);
    c.FillRect(3, 12, 8, 2, dark);
    WritePpm(folder + "/okarin_toolbox1.ppm", c);
}

}  // namespace skingen
