#pragma once
// The dialog in which the user picks a recording folder, a day and a start time, and the
// cameras to open: it lists the cameras with a day file for that day in the folder and
// gives the paths of the chosen day files and the begin time. The folder and the time are
// kept in the profile for the next time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "viewer/listing/record_listing.h"

namespace plat {
class Profile;
}

class CRecordOpenDlg : public plat::Dialog {
public:
    // `profile` (not owned) keeps the folder and the start time; may be null.
    explicit CRecordOpenDlg(plat::Profile* profile, plat::Wnd* parent = nullptr);

    // Results after OK.
    std::vector<std::string> m_paths;
    int64_t m_beginTime = 0;  // seconds since 1970

    // State of the listing, for the caller and tests.
    const std::string& Folder() const { return m_strFolder; }
    const std::string& DayText() const { return m_strDayText; }
    int FilesFound() const { return m_nFilesFound; }

    // Lists the cameras with a day file of the date picker's day in the folder.
    void ListCameras();

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id) override;
    void OnDateTimeChange(int id) override;
    void OnEditChange(int id) override;
    void OnTimer(uint32_t id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

    // A folder typed into the edit box is listed once the typing pauses this long.
    static constexpr uint32_t kTypedFolderTimer = 1;
    static constexpr uint32_t kTypingPauseMs = 400;

private:
    plat::Profile* profile_;
    std::string m_strFolder;
    std::string m_strDayText;
    int m_nFilesFound = 0;
    std::vector<DayFileItem> items_;  // the rows of the camera list, each its own file
};
