#pragma once
// The window of the compressor choice (see compressor_choice.h): the encoder list, a quality
// from 0 to 100 (a hundredth of the stored quality) with a slider and a number, the key-frame
// interval, OK and Cancel. The quality controls are off for lossless encoders. Inside the
// layer and for tests, which drive it with the mouse and keys.
#include <QtWidgets/QDialog>

#include "platform/video/video_compressor.h"

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QSlider;
class QSpinBox;

namespace plat {

class CompressorChoiceDialog : public QDialog {
public:
    explicit CompressorChoiceDialog(const VideoCompressor& start, QWidget* parent = nullptr);

    // What the controls show now; the encoder is empty when none is selected.
    VideoCompressor Choice() const;

    QListWidget* encoderList() const { return list_; }
    QSlider* qualitySlider() const { return slider_; }
    QSpinBox* qualityBox() const { return quality_; }
    QSpinBox* keyFrameBox() const { return keyFrames_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    void EncoderChanged();

    QListWidget* list_;
    QLabel* qualityLabel_;
    QSlider* slider_;
    QSpinBox* quality_;
    QSpinBox* keyFrames_;
    QDialogButtonBox* buttons_;
    int fineQuality_;  // the start's quality, kept while the shown percent stays the same
};

}  // namespace plat
