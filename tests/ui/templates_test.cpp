// Every dialog template of the English libraries fits: no control overlaps another or leaves
// the dialog, and every text (also those the programs set at run time) fits its control in
// the dialog font.
#include <QtGui/QFontMetrics>
#include <map>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/dialog_layout_font.h"
#include "ui_support.h"

namespace {

using plat::ControlKind;

// Texts the programs put into controls at run time.
const std::map<std::pair<uint32_t, int>, std::string> kRuntimeTexts = {
    {{100, 1102}, "Sep  6 2004"},
    {{100, 1131}, "R-42K V1.0 Bulid"},
};

// Only these three static kinds are measured with word wrapping below. Other controls are measured
// as a single line.
bool IsLabel(ControlKind k) {
    return k == ControlKind::LText || k == ControlKind::CText || k == ControlKind::RText;
}

// Extra room a control needs beside its text: button bevels, check marks and the like.
int Padding(ControlKind k) {
    // The padding is added to the text width. For example, a push button whose text is 40 pixels
    // wide needs at least 48 pixels.
    switch (k) {
        case ControlKind::Button:
        case ControlKind::DefButton: return 8;
        case ControlKind::CheckBox:
        case ControlKind::Radio: return 20;
        case ControlKind::GroupBox: return 16;
        default: return 0;
    }
}

// Each control is checked for three things: it stays inside the client area, it does not overlap
// any later control, and its text fits. Comparing with j > i checks every pair exactly once.
void CheckTemplate(const plat::DialogTemplate& t) {
    SCOPED_TRACE("dialog " + std::to_string(t.id));
    plat::DialogLayout layout(t);
    QFontMetrics metrics(layout.font().font);
    plat::Size client = layout.ClientSize();
    for (uint32_t i = 0; i < t.controlCount; ++i) {
        const plat::ControlTemplate& c = t.controls[i];
        SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
        plat::Rect r = layout.ControlRect(c);
        // A control may end exactly on the client edge, because right and bottom are compared with
        // <=.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.cx && r.bottom <= client.cy) << "leaves the dialog";
        for (uint32_t j = i + 1; j < t.controlCount; ++j) {
            const plat::ControlTemplate& d = t.controls[j];
            // Group boxes are skipped here because they enclose the controls they group, so they
            // overlap those controls by design.
            if (c.kind == ControlKind::GroupBox || d.kind == ControlKind::GroupBox) continue;
            EXPECT_TRUE(r.Intersect(layout.ControlRect(d)).IsEmpty()) << "overlaps control " << d.id;
        }
        std::string text = c.text;
        // The run-time text is looked up by the pair (dialog id, control id), and when found it
        // replaces the template text.
        auto runtime = kRuntimeTexts.find({t.id, c.id});
        if (runtime != kRuntimeTexts.end()) text = runtime->second;
        // Edits are only checked for height, and the continue skips the text checks below.
        if (c.kind == ControlKind::Edit) {
            EXPECT_GE(r.Height(), layout.LineHeight() + 2) << "edit too low for its font";
            continue;
        }
        if (text.empty() || c.kind == ControlKind::Icon || c.kind == ControlKind::ComboBox ||
            c.kind == ControlKind::ListBox)
            continue;
        // Ampersand markers are not drawn, so they are removed before measuring. For example,
        // "&Save && exit" becomes "Save & exit".
        QString q = QString::fromStdString(plat::StripMnemonics(text));
        if (IsLabel(c.kind)) {
            // The width of the control sets where lines wrap. The very tall box lets the returned
            // height grow with the number of wrapped lines.
            QRect need = metrics.boundingRect(QRect(0, 0, r.Width(), 10000), Qt::TextWordWrap, q);
            EXPECT_LE(need.width(), r.Width()) << "text too wide";
            EXPECT_LE(need.height(), r.Height()) << "text too high";
        } else {
            EXPECT_LE(layout.TextWidth(text) + Padding(c.kind), r.Width()) << "text does not fit";
            // Single-line controls get two pixels of slack in height.
            EXPECT_LE(layout.LineHeight(), r.Height() + 2) << "text too high";
        }
    }
}

TEST(EnglishTemplates, EveryTemplateFits) {
    kova_test::UseEnglishLibrary();
    const plat::ResourceTable* t = plat::ResourceHandle()->table();
    ASSERT_GT(t->dialogCount, 0u);
    for (uint32_t i = 0; i < t->dialogCount; ++i) CheckTemplate(t->dialogs[i]);
}

// Checks every template of program `application`'s English library, then makes the
// server's library current again for the other tests.
void CheckLibrary(int application) {
    // English US is forced only while the library loads. The empty setter afterwards restores the
    // default language for later tests.
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(application, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    ASSERT_NE(m, nullptr);
    const plat::ResourceTable* t = m->table();
    ASSERT_GT(t->dialogCount, 0u);
    for (uint32_t i = 0; i < t->dialogCount; ++i) CheckTemplate(t->dialogs[i]);
    // This call makes the English library current again, since loading another program's library
    // may change which one is current.
    kova_test::UseEnglishLibrary();
}

TEST(EnglishTemplates, EveryNoticeReceiverTemplateFits) { CheckLibrary(plat::kAppNoticeDesk); }

TEST(EnglishTemplates, EveryBrowserControlTemplateFits) { CheckLibrary(plat::kAppWebControl); }

TEST(DialogUnits, FollowTheDialogFont) {
    // This template describes an empty dialog of 100 by 50 units with no controls, which is enough
    // to build a layout.
    plat::DialogTemplate t{1, "", "", 0, 0, 0, 0, 100, 50, nullptr, 0};
    plat::DialogLayout layout(t);
    QFontMetrics m(layout.font().font);
    EXPECT_EQ(layout.baseY(), m.height());
    EXPECT_GE(layout.baseX(), 5);
    EXPECT_LE(layout.baseX(), 9);
    // Four horizontal units make one baseX and eight vertical units make one baseY. With baseX 7
    // and baseY 16, ToPixels(4, 8, 4, 8) gives {7, 16, 14, 32}.
    EXPECT_EQ(layout.ToPixels(4, 8, 4, 8), (plat::Rect{layout.baseX(), layout.baseY(), 2 * layout.baseX(),
                                                       2 * layout.baseY()}));
    EXPECT_EQ(plat::StripMnemonics("&Save && exit"), "Save & exit");
}

}  // namespace
