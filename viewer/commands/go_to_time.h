#pragma once
// Going to a moment chosen in one camera's recording moves every pane to that moment: each
// file has its own frame rate and gaps, so the other panes find their own frame for the time
// (as the position slider does) instead of taking the chosen frame's index.
#include <functional>
#include <span>

// `current[i]` is entry i's current frame and `hasReader[i]` whether it has a file. Entry
// `chosenEntry` goes to frame `chosenFrame`; every other entry with a file goes to
// `frameAtTime(i)`, its frame for the chosen frame's time (-1 before its first frame).
void MovePanesToChosenTime(std::span<int> current, std::span<const bool> hasReader, int chosenEntry,
                           int chosenFrame, const std::function<int(int entry)>& frameAtTime);
