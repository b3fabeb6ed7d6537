/*
 * Passes the setup screens' capture requests on to the server's capture device set it refers to:
 * picture levels per channel, and the video standard, which is read from the first graph and
 * applied by reopening every device.
 */
#include "server/app/capture_set_controls.h"

#include "server/capture/capture_card_set.h"
#include "server/capture/capture_graph.h"

void CCaptureSetControls::SetLevel(PictureValue value, int level, int channel) {
    // A value outside the four cases changes nothing.
    switch (value) {
        case kBrightness: set_.SetBrightness(level, channel); break;
        case kContrast: set_.SetContrast(level, channel); break;
        case kHue: set_.SetHue(level, channel); break;
        case kSaturation: set_.SetSaturation(level, channel); break;
    }
}

bool CCaptureSetControls::GetStandards(long& current, std::vector<std::string>& names) {
    // Only graph 0 is asked; with no graph, `current` and `names` are left untouched and false is
    // returned.
    CCaptureGraph* graph = set_.GetGraph(0);
    if (!graph) return false;
    current = graph->GetVideoStandard();
    names.clear();
    graph->ListVideoStandards(names);
    return true;
}

// The new standard takes effect only through the close and reopen that follow.
void CCaptureSetControls::ApplyStandard(long bit) {
    set_.SetVideoStandard(bit);
    // Opening publishes the channel count before the first frame is delivered.
    set_.CloseAll();
    set_.OpenAll();
}
