#pragma once
// The AVI export of one camera's recording: the user picks a compressor, an output file and
// a from-to range of the day, and exports every frame of the range as a 640x480 picture with
// its time and camera at 10 frames a second. The export runs on the UI thread frame by frame
// with the events pumped, so the window stays alive and Close stops it; the file is then
// finished with the frames written so far.
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/video/video_compressor.h"

class CQd10Reader;
namespace plat {
class Profile;
}

class CAviExportDlg : public plat::Dialog {
public:
    // `profile` keeps the last compressor chosen; it must outlive the dialog.
    explicit CAviExportDlg(plat::Profile& profile, plat::Wnd* parent = nullptr);

    // Set by the caller before DoModal; the reader is not owned.
    std::string m_strCameraName;
    std::string m_strLabel;
    CQd10Reader* m_pReader = nullptr;

    // The export button's work.
    void Export();
    bool Exporting() const { return exporting_; }
    const std::string& OutputPath() const { return m_strOutput; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;

private:
    void ChooseCompressor();
    void ChooseFile();
    void EnableExport();

    plat::Profile& profile_;
    plat::VideoCompressor m_compressor;
    std::string m_strOutput;
    bool m_bCompressorChosen = false;
    bool m_bFileChosen = false;
    bool exporting_ = false;
    bool stop_ = false;
};
