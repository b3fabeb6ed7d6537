/*
 * Builds the compressor choice window and reads it back. The constructor fills the encoder list
 * from AviVideoEncoders and selects the start's encoder. It links the quality slider and spin box
 * both ways, then calls EncoderChanged to set which controls are on. EncoderChanged runs again on
 * every change of the list's current item. Choice turns the controls back into a VideoCompressor,
 * keeping the start's exact quality while the shown percent stays the same.
 */
#include "platform/video/choice/compressor_choice_dialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace plat {

CompressorChoiceDialog::CompressorChoiceDialog(const VideoCompressor& start, QWidget* parent)
    : QDialog(parent), fineQuality_(std::clamp(start.quality, 0, kMaxVideoQuality)) {
    setWindowTitle(QStringLiteral("Video Compression"));
    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QStringLiteral("&Compressor:"), this);
    layout->addWidget(listLabel);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const VideoEncoderInfo& info : AviVideoEncoders()) {
        auto* item = new QListWidgetItem(QString::fromStdString(info.description), list_);
        item->setData(Qt::UserRole, QString::fromStdString(info.encoder));
        // Without a match, nothing is selected and OK starts disabled.
        if (info.encoder == start.encoder) list_->setCurrentItem(item);
    }
    listLabel->setBuddy(list_);
    layout->addWidget(list_);

    auto* grid = new QGridLayout;
    qualityLabel_ = new QLabel(QStringLiteral("Compression &quality:"), this);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, 100);
    slider_->setPageStep(10);
    quality_ = new QSpinBox(this);
    quality_->setRange(0, 100);
    qualityLabel_->setBuddy(quality_);
    // Rounds to the nearest percent: 7549 + 50 = 7599, divided by 100 gives 75, while 7550 shows
    // 76.
    const int percent = (fineQuality_ + 50) / 100;
    slider_->setValue(percent);
    quality_->setValue(percent);
    grid->addWidget(qualityLabel_, 0, 0);
    grid->addWidget(slider_, 0, 1);
    grid->addWidget(quality_, 0, 2);
    auto* keyLabel = new QLabel(QStringLiteral("&Key frame every"), this);
    keyFrames_ = new QSpinBox(this);
    keyFrames_->setRange(1, kMaxKeyFrameInterval);
    keyFrames_->setValue(std::clamp(start.keyFrameInterval, 1, kMaxKeyFrameInterval));
    keyFrames_->setSuffix(QStringLiteral(" frames"));
    keyLabel->setBuddy(keyFrames_);
    grid->addWidget(keyLabel, 1, 0);
    grid->addWidget(keyFrames_, 1, 1, 1, 2);
    layout->addLayout(grid);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons_);
    // setValue emits valueChanged only when the value really changes, so the two-way link settles
    // after one round instead of looping.
    connect(slider_, &QSlider::valueChanged, quality_, &QSpinBox::setValue);
    connect(quality_, &QSpinBox::valueChanged, slider_, &QSlider::setValue);
    // The selection made while the list was filled came before this connection. EncoderChanged
    // also needs the quality controls and the buttons, which exist only from here on. That is why
    // the constructor calls it itself below.
    connect(list_, &QListWidget::currentItemChanged, this, [this] { EncoderChanged(); });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    EncoderChanged();
    resize(440, 380);
}

void CompressorChoiceDialog::EncoderChanged() {
    const QListWidgetItem* item = list_->currentItem();
    const VideoEncoderInfo* info = item ? FindAviVideoEncoder(item->data(Qt::UserRole).toString().toStdString()) : nullptr;
    // Quality means nothing to an encoder that keeps every pixel.
    const bool lossy = info && !info->lossless;
    qualityLabel_->setEnabled(lossy);
    slider_->setEnabled(lossy);
    quality_->setEnabled(lossy);
    // OK can only be clicked while a listed encoder is selected, which keeps an accepted dialog
    // from handing back an empty encoder through the button.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(info != nullptr);
}

VideoCompressor CompressorChoiceDialog::Choice() const {
    VideoCompressor c;
    const QListWidgetItem* item = list_->currentItem();
    c.encoder = item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
    const int percent = quality_->value();
    // Example: a start of 7460 shows 75. Left at 75, even after moving away and back, Choice
    // returns 7460; set to 80, it returns 8000.
    c.quality = percent == (fineQuality_ + 50) / 100 ? fineQuality_ : percent * 100;
    c.keyFrameInterval = keyFrames_->value();
    return c;
}

}  // namespace plat
