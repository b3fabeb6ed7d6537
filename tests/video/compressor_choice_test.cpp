/*
 * Tests the video compressor choice dialog by driving it with real mouse and key events, and the
 * functions that keep the last confirmed choice in a profile. Quality is stored on a 0 to 10000
 * scale and shown divided by 100 in a spin box and a slider that follow each other.
 * ChooseCompressor is answered by a ModalScript, which gives each coming dialog its answer in turn
 * and records what each showed, instead of a user.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include <cstdlib>

#include "platform/profile/profile.h"
#include "platform/ui/modal_script.h"
#include "platform/video/choice/compressor_choice.h"
#include "platform/video/choice/compressor_choice_dialog.h"

namespace {

using plat::CompressorChoiceDialog;
using plat::VideoCompressor;

// Items are matched by the encoder name in their UserRole data, not by their shown text, and
// clicked at the centre of their rect after scrolling; a name not listed fails the test without
// stopping it.
void ClickEncoder(CompressorChoiceDialog& d, const char* encoder) {
    QListWidget* list = d.encoderList();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toString() != QLatin1String(encoder)) continue;
        list->scrollToItem(list->item(i));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        return;
    }
    ADD_FAILURE() << encoder << " is not listed";
}

// Replaces a spin box's number the way a person does: click into it, select all, type.
void TypeNumber(QSpinBox* box, const char* text) {
    // The click 8 pixels from the left edge puts the focus in the text, and Ctrl+A selects all of
    // it, so the typed digits replace the number instead of being added to it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

TEST(CompressorChoice, DialogChosenWithMouseAndKeys) {
    // Quality 7500 is shown as 75 in both the box and the slider.
    CompressorChoiceDialog d(VideoCompressor{"mjpeg", 7500, 15});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.encoderList()->currentItem()->data(Qt::UserRole).toString(), "mjpeg");
    EXPECT_EQ(d.qualityBox()->value(), 75);
    EXPECT_EQ(d.qualitySlider()->value(), 75);
    EXPECT_EQ(d.keyFrameBox()->value(), 15);
    // With KOVA_SCREENSHOT set to a file path, a picture of the dialog as first shown is saved
    // there.
    if (const char* out = std::getenv("KOVA_SCREENSHOT")) d.grab().save(QString::fromLocal8Bit(out));

    // A lossless encoder has no quality to set.
    ClickEncoder(d, "ffv1");
    EXPECT_FALSE(d.qualityBox()->isEnabled());
    EXPECT_FALSE(d.qualitySlider()->isEnabled());
    ClickEncoder(d, "mpeg4");
    ASSERT_TRUE(d.qualityBox()->isEnabled());
    // Typing into the box must move the slider to the same number.
    TypeNumber(d.qualityBox(), "40");
    EXPECT_EQ(d.qualitySlider()->value(), 40);
    TypeNumber(d.keyFrameBox(), "30");
    // The slider moves the number too: one page up from 40.
    QTest::keyClick(d.qualitySlider(), Qt::Key_PageUp);
    // Going from 40 to 50 means one page step of the slider is 10.
    EXPECT_EQ(d.qualityBox()->value(), 50);
    QTest::mouseClick(d.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const VideoCompressor c = d.Choice();
    EXPECT_EQ(c.encoder, "mpeg4");
    // 50 in the dialog comes back as 5000 in the choice.
    EXPECT_EQ(c.quality, 5000);
    EXPECT_EQ(c.keyFrameInterval, 30);
}

// 9012 shows as 90, yet Choice() gives 9012 again while the number is left alone; only a changed
// number is scaled back from the dialog.
TEST(CompressorChoice, UnchangedQualityKeepsItsFineValueAndEscCancels) {
    CompressorChoiceDialog d(VideoCompressor{"mjpeg", 9012, 15});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.qualityBox()->value(), 90);
    EXPECT_EQ(d.Choice().quality, 9012);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(CompressorChoice, LastConfirmedChoiceIsKeptInTheProfile) {
    plat::Profile profile("VideoChoiceTest");
    // A profile with nothing stored gives mjpeg.
    EXPECT_EQ(plat::LastCompressorChoice(profile).encoder, "mjpeg") << "nothing chosen yet";
    {
        plat::ModalScript script;
        // Answers for the next three dialogs, in order: mpeg4 confirmed, an empty encoder taken as
        // cancelling, and an encoder that does not exist.
        script.Compressor("mpeg4", 6000, 25).Compressor("", 0, 0).Compressor("no-such-encoder", 5000, 10);
        VideoCompressor choice;
        ASSERT_TRUE(plat::ChooseCompressor(nullptr, profile, choice));
        EXPECT_EQ(choice.encoder, "mpeg4");
        VideoCompressor untouched = choice;
        // A failed choice leaves `untouched` as it was, and the stored choice stays mpeg4, as the
        // later read shows.
        EXPECT_FALSE(plat::ChooseCompressor(nullptr, profile, untouched)) << "cancelled";
        EXPECT_FALSE(plat::ChooseCompressor(nullptr, profile, untouched)) << "not installed";
        EXPECT_EQ(untouched.encoder, "mpeg4");
        ASSERT_EQ(script.shown().size(), 3u);
        // shown() records what each dialog started with; the second starts on mpeg4 because the
        // first confirmed it.
        EXPECT_EQ(script.shown()[1].text, "mpeg4") << "the next choice starts at the last";
    }
    // A second Profile object of the same name reads the choice back, so it was written to the
    // profile's storage.
    const VideoCompressor last = plat::LastCompressorChoice(plat::Profile("VideoChoiceTest"));
    EXPECT_EQ(last.encoder, "mpeg4");
    EXPECT_EQ(last.quality, 6000);
    EXPECT_EQ(last.keyFrameInterval, 25);
    CompressorChoiceDialog d(last);
    EXPECT_EQ(d.encoderList()->currentItem()->data(Qt::UserRole).toString(), "mpeg4");

    // A profile edited by hand: numbers brought into range, a missing encoder replaced.
    profile.WriteString(plat::kCompressorSection, "Encoder", "gone");
    profile.WriteInt(plat::kCompressorSection, "Quality", 99999);
    profile.WriteInt(plat::kCompressorSection, "Key Frames", -3);
    const VideoCompressor fixed = plat::LastCompressorChoice(profile);
    EXPECT_EQ(fixed.encoder, "mjpeg");
    // 99999 is brought down to 10000 and -3 up to 1, the lowest key frame interval.
    EXPECT_EQ(fixed.quality, 10000);
    EXPECT_EQ(fixed.keyFrameInterval, 1);
}

}  // namespace
