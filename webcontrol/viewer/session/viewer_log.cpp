/*
 * Appends each viewer message as one line of the viewer's log file.
 */
#include "viewer_log.h"

#include "lib/persistence/log_writer.h"

namespace okarin {

void ViewerLog(const std::string& text) { AppendLogLine(kViewerLogFile, text.c_str()); }

}  // namespace okarin
