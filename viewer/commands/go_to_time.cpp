#include "viewer/commands/go_to_time.h"

void MovePanesToChosenTime(std::span<int> current, std::span<const bool> hasReader, int chosenEntry,
                           int chosenFrame, const std::function<int(int entry)>& frameAtTime) {
    for (size_t i = 0; i < current.size() && i < hasReader.size(); ++i) {
        if (!hasReader[i]) continue;
        // The chosen file keeps the exact frame picked, not the last of its second.
        current[i] = static_cast<int>(i) == chosenEntry ? chosenFrame : frameAtTime(static_cast<int>(i));
    }
}
