#include "okarin_pictures.h"

#include "canvas.h"
#include "language_pictures.h"

namespace skingen {

void WriteOkarinLanguagePictures(const std::string& folder) {
    // The same browse picture as the server's dialogs, so both programs look alike.
    WritePpm(folder + "/okarin274.ppm", ButtonIcon('.'));
}

}  // namespace skingen
