#pragma once
// One channel's picture frozen when the dialog opens, shown one to one, saved as a 640x480
// BMP or JPEG file with its caption line, or printed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "platform/ui/dialog.h"

namespace okarin {

class CCameraChannel;

class CSnapshotDlg : public plat::Dialog {
public:
    static constexpr uint32_t IDD = 263;
    static constexpr int kPictureLeft = 15;
    static constexpr int kPictureTop = 15;

    CSnapshotDlg(CCameraChannel& channel, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnPaint(plat::Dc& dc) override;
    bool OnCommand(int id) override;

    // The frozen picture (320x240 bottom-up DIB) and its time text.
    const std::vector<uint8_t>& picture() const { return picture_; }
    const std::string& timeText() const { return timeText_; }

private:
    void Save(bool jpeg);
    void Print();

    CCameraChannel& channel_;
    std::vector<uint8_t> picture_;
    plat::SYSTEMTIME frameTime_{};
    std::string timeText_;
    std::string camera_;
    int mode_ = 1;
};

}  // namespace okarin
