#include "viewer/dialogs/record_open_dlg.h"

#include <cstdio>

#include "lib/dayfiles/day_file_name.h"
#include "platform/base/files.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_viewer_dialogs.h"

using namespace kovaviewer;

namespace {

// Values that lie directly in the viewer's profile key.
constexpr const char kTopSection[] = "";
constexpr const char kRecordPath[] = "RecordPath";
constexpr const char kBeginTime[] = "BeginTime";

}  // namespace

CRecordOpenDlg::CRecordOpenDlg(plat::Profile* profile, plat::Wnd* parent)
    : Dialog(IDD_RECORD_OPEN, parent), profile_(profile) {}

void CRecordOpenDlg::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, IDC_RECORD_FOLDER, m_strFolder); }

bool CRecordOpenDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The icon takes the place of the template's "...": both side by side do not fit the
    // button. Without the icon (a library that lacks it) the text stays.
    if (plat::SetButtonIcon(*this, IDC_RECORD_BROWSE, IDI_BROWSE_FOLDER)) SetDlgItemText(IDC_RECORD_BROWSE, "");
    plat::SetDateTimeFormat(*this, IDC_RECORD_DATE, "yyyy/MM/dd");
    plat::SetDateTimeFormat(*this, IDC_RECORD_TIME, "HH:mm:ss");
    const int64_t now = plat::TimeNow();
    if (profile_) {
        m_strFolder = profile_->GetString(kTopSection, kRecordPath, "");
        m_beginTime = profile_->GetInt(kTopSection, kBeginTime, static_cast<int>(now));
    } else {
        m_beginTime = now;
    }
    const plat::SYSTEMTIME begin = plat::LocalSystemTime(m_beginTime);
    plat::SetDateTime(*this, IDC_RECORD_DATE, begin);
    plat::SetDateTime(*this, IDC_RECORD_TIME, begin);
    ListCameras();
    return true;
}

void CRecordOpenDlg::ListCameras() {
    // Only a folder that is not shown yet: setting the same text would move the cursor of
    // someone typing there.
    if (GetDlgItemText(IDC_RECORD_FOLDER) != m_strFolder) SetDlgItemText(IDC_RECORD_FOLDER, m_strFolder);
    ResetItems(IDC_RECORD_CAMERAS);
    // The folder itself is read; the process's working directory stays where it is.
    const std::vector<std::string> names = m_strFolder.empty() ? std::vector<std::string>{}
                                                               : plat::ListFilesByExtension(m_strFolder, "QDR");
    m_nFilesFound = static_cast<int>(names.size());
    const plat::SYSTEMTIME day = plat::GetDateTime(*this, IDC_RECORD_DATE);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.wYear % 10000, day.wMonth % 100, day.wDay % 100);
    m_strDayText = text;
    items_ = DayFilesOf(names, dayfile::CivilDayNumber(day.wYear, day.wMonth, day.wDay));
    for (const DayFileItem& item : items_) AddItemString(IDC_RECORD_CAMERAS, item.text);
}

bool CRecordOpenDlg::OnCommand(int id) {
    switch (id) {
        case IDC_RECORD_BROWSE: {
            std::string folder = m_strFolder;
            if (plat::BrowseForFolder(this, "", folder)) m_strFolder = folder;
            ListCameras();
            return true;
        }
        case IDC_RECORD_SELECT_ALL:
        case IDC_RECORD_CLEAR:
            for (int i = 0; i < GetItemCount(IDC_RECORD_CAMERAS); ++i)
                plat::SetRowSelected(*this, IDC_RECORD_CAMERAS, i, id == IDC_RECORD_SELECT_ALL);
            return true;
        default: return Dialog::OnCommand(id);
    }
}

void CRecordOpenDlg::OnDateTimeChange(int id) {
    if (id != IDC_RECORD_DATE) return;
    UpdateData(true);
    ListCameras();
}

void CRecordOpenDlg::OnEditChange(int id) {
    // Not at every key: each listing reads the folder.
    if (id == IDC_RECORD_FOLDER) SetTimer(kTypedFolderTimer, kTypingPauseMs);
}

void CRecordOpenDlg::OnTimer(uint32_t id) {
    if (id != kTypedFolderTimer) return;
    KillTimer(kTypedFolderTimer);
    const std::string typed = GetDlgItemText(IDC_RECORD_FOLDER);
    if (typed == m_strFolder) return;
    // What the list shows and what its rows open stay the same folder.
    m_strFolder = typed;
    ListCameras();
}

void CRecordOpenDlg::OnOK() {
    // Each row stands for its own file (rows are unique), whatever order the list keeps.
    std::vector<DayFileItem> selected;
    for (int row : plat::GetSelectedRows(*this, IDC_RECORD_CAMERAS)) {
        const std::string text = GetItemText(IDC_RECORD_CAMERAS, row);
        for (const DayFileItem& item : items_)
            if (item.text == text) selected.push_back(item);
    }
    // The paths name the folder that was listed; a folder typed since is only remembered.
    m_paths = DayFilePathsFor(m_strFolder, selected);
    std::string typed = m_strFolder;
    if (!UpdateData(true)) return;
    std::swap(typed, m_strFolder);
    const plat::SYSTEMTIME date = plat::GetDateTime(*this, IDC_RECORD_DATE);
    const plat::SYSTEMTIME time = plat::GetDateTime(*this, IDC_RECORD_TIME);
    m_beginTime = plat::MakeLocalTime(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond);
    if (profile_) {
        profile_->WriteString(kTopSection, kRecordPath, typed);
        profile_->WriteInt(kTopSection, kBeginTime, static_cast<int>(m_beginTime));
    }
    EndDialog(plat::IDOK);
}
