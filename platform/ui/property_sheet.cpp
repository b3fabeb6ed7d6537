/*
 * Builds a sheet widget with a tab bar, a page area and three buttons. Every action goes through
 * PressButton and SetActivePage, so the page callbacks run in the same order whether the user, Qt
 * or the modal hook acts. DoModal builds the sheet, shows the start page, then lets the hook
 * answer or runs exec. It reads result_ and then tears down the page windows and the widget. Page
 * windows are made on first activation, and ui_ exists only from Build to the end of a run.
 */
#include "platform/ui/property_sheet.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <algorithm>

#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd_widget.h"

namespace plat {

namespace {

class SheetWidget : public EventForwarder<QDialog> {
public:
    using EventForwarder<QDialog>::EventForwarder;
    // Escape and closing the window arrive through reject. Routing them to PressButton(IDCANCEL)
    // gives the pages OnCancel instead of letting the dialog just close.
    void reject() override {
        if (owner) static_cast<PropertySheet*>(owner)->PressButton(IDCANCEL);
    }
};

// Layout in pixels: the outer margin, the button size and the gap between parts.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

}  // namespace

struct PropertySheet::Ui {
    QTabBar* tabs = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
    Point pageOrigin;
    bool switching = false;
};

void PropertyPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet_) sheet_->UpdateApply();
}

PropertySheet::PropertySheet(std::string caption, Wnd* parent, int startPage)
    : caption_(std::move(caption)), owner_(parent), startPage_(startPage) {}

PropertySheet::~PropertySheet() = default;

void PropertySheet::AddPage(PropertyPage* page) {
    page->sheet_ = this;
    pages_.push_back(page);
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

bool PropertySheet::Build() {
    // Building fails while the window exists or when there are no pages.
    if (IsWindow() || pages_.empty()) return false;
    const ResourceModule* module = ResourceHandle();
    Size area;
    // The page area is the largest client size over all templates, so pages 200×150 and 180×170
    // give 200×170. A single missing template fails the whole build.
    for (PropertyPage* p : pages_) {
        const DialogTemplate* t = module ? module->FindDialog(p->TemplateId()) : nullptr;
        if (!t) return false;
        Size s = DialogLayout(*t).ClientSize();
        area.cx = std::max(area.cx, s.cx);
        area.cy = std::max(area.cy, s.cy);
    }
    auto* w = new SheetWidget(owner_ ? owner_->widget() : nullptr);
    w->setWindowTitle(QString::fromStdString(caption_));
    ui_ = std::make_unique<Ui>();
    ui_->tabs = new QTabBar(w);
    for (PropertyPage* p : pages_)
        ui_->tabs->addTab(QString::fromUtf8(module->FindDialog(p->TemplateId())->caption));
    int tabHeight = ui_->tabs->sizeHint().height();
    ui_->tabs->setGeometry(kMargin, kMargin, area.cx, tabHeight);
    ui_->pageOrigin = {kMargin, kMargin + tabHeight + kGap};
    // The width is at least three buttons and two gaps (3·75 + 2·6 = 237) plus the margins, so a
    // 200-wide area gives 251.
    int width = std::max(area.cx, 3 * kButtonWidth + 2 * kGap) + 2 * kMargin;
    int buttonsTop = ui_->pageOrigin.y + area.cy + kGap;
    w->resize(width, buttonsTop + kButtonHeight + kMargin);
    auto button = [&](const char* text, int slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), w);
        // Without auto-default, Enter pressed with focus on Cancel or Apply does not press that
        // button; only OK is the default.
        b->setAutoDefault(false);
        // The buttons are right-aligned by slot. With width 251, OK sits at x 7, Cancel at 88 and
        // Apply at 169, and Apply ends at width − kMargin.
        b->setGeometry(width - kMargin - (3 - slot) * kButtonWidth - (2 - slot) * kGap, buttonsTop, kButtonWidth,
                       kButtonHeight);
        return b;
    };
    ui_->ok = button("OK", 0);
    ui_->ok->setDefault(true);
    ui_->cancel = button("Cancel", 1);
    ui_->apply = button("&Apply", 2);
    ui_->apply->setEnabled(false);
    QObject::connect(ui_->ok, &QPushButton::clicked, [this] { PressButton(IDOK); });
    QObject::connect(ui_->cancel, &QPushButton::clicked, [this] { PressButton(IDCANCEL); });
    QObject::connect(ui_->apply, &QPushButton::clicked, [this] { PressButton(kApplyButton); });
    QObject::connect(ui_->tabs, &QTabBar::currentChanged, [this](int index) {
        // switching ignores index changes this code makes itself. A refused switch puts the tab
        // back on the active page.
        if (ui_->switching || index == active_) return;
        if (!SetActivePage(index)) {
            ui_->switching = true;
            ui_->tabs->setCurrentIndex(active_);
            ui_->switching = false;
        }
    });
    AttachWidget(w, nullptr, 0);
    ended_ = false;
    // result_ starts as IDCANCEL, so a run that ends without EndDialog reports cancel. active_ of
    // -1 means no page is shown yet.
    result_ = IDCANCEL;
    active_ = -1;
    return true;
}

bool PropertySheet::SetActivePage(int index) {
    PropertyPage* next = GetPage(index);
    if (!next || !IsWindow()) return false;
    if (PropertyPage* current = GetActivePage()) {
        if (current == next) return true;
        // The active page can veto being left, and then nothing changes.
        if (!current->OnKillActive()) return false;
    }
    // A page's window is made at its first activation at pageOrigin. If OnSetActive then refuses,
    // the old page stays shown and active.
    if (!next->IsWindow() && !next->CreateChild(this, ui_->pageOrigin)) return false;
    if (!next->OnSetActive()) return false;
    // The old page is hidden only after the new one has accepted.
    if (PropertyPage* current = GetActivePage()) current->ShowWindow(SW_HIDE);
    next->ShowWindow(SW_SHOW);
    active_ = index;
    ui_->switching = true;
    ui_->tabs->setCurrentIndex(index);
    ui_->switching = false;
    return true;
}

bool PropertySheet::ApplyAll() {
    if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
    // Every page made so far is checked before any commits, so a value out of range on one
    // page cannot leave the others half committed.
    for (int i = 0; i < GetPageCount(); ++i) {
        PropertyPage* p = pages_[i];
        if (p->IsWindow() && p != GetActivePage() && !p->OnKillActive()) {
            // The first page that refuses is shown, so the user sees which value failed.
            SetActivePage(i);
            return false;
        }
    }
    for (int i = 0; i < GetPageCount(); ++i) {
        PropertyPage* p = pages_[i];
        // Pages never shown have no window and are neither checked nor applied.
        if (!p->IsWindow()) continue;
        if (!p->OnApply()) {
            SetActivePage(i);
            return false;
        }
        // Only pages that applied lose their modified mark. When a later page fails, the earlier
        // ones stay committed.
        p->modified_ = false;
    }
    UpdateApply();
    return true;
}

void PropertySheet::PressButton(int button) {
    // Presses before Build or after the sheet has ended are ignored, so a second OK cannot apply
    // twice.
    if (!IsWindow() || ended_) return;
    if (button == IDOK) {
        if (ApplyAll()) EndDialog(IDOK);
    } else if (button == IDCANCEL) {
        for (PropertyPage* p : pages_)
            if (p->IsWindow()) p->OnCancel();
        EndDialog(IDCANCEL);
    } else if (button == kApplyButton) {
        // Apply does anything only while some page is modified.
        if (IsApplyEnabled()) ApplyAll();
    }
}

void PropertySheet::UpdateApply() {
    if (!ui_) return;
    bool any = std::any_of(pages_.begin(), pages_.end(), [](PropertyPage* p) { return p->IsModified(); });
    ui_->apply->setEnabled(any);
}

bool PropertySheet::IsApplyEnabled() const { return ui_ && ui_->apply->isEnabled(); }

void PropertySheet::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    // done() ends a running exec with this result. Without a dialog widget, only the fields
    // change.
    if (auto* dlg = qobject_cast<QDialog*>(widget())) dlg->done(result);
}

int PropertySheet::DoModal() {
    // ModalRun is handed EndDialog(IDCANCEL) as the way to end this run from outside.
    ModalRun run(owner_, [this] { EndDialog(IDCANCEL); });
    if (run.Cancelled()) return IDCANCEL;  // the owner is going: not shown at all
    // -1 is returned when there are no pages, the sheet is already built, or a template is
    // missing.
    if (!Build()) return -1;
    if (OnCreate() == -1) {
        DestroyWindow();
        ui_.reset();
        return -1;
    }
    widget()->show();
    // The start page is clamped into range: startPage 5 with 3 pages shows page 2, and -1 shows
    // page 0.
    if (!SetActivePage(std::clamp(startPage_, 0, GetPageCount() - 1))) {
        DestroyWindow();
        return -1;
    }
    ModalRequest request;
    request.kind = ModalKind::PropertySheet;
    request.caption = caption_;
    request.sheet = this;
    if (auto reply = AskModalHook(request)) {
        // If the hook's action already ended the sheet, for example through PressButton, that
        // result stands. Otherwise reply->result ends it directly, without applying any page.
        if (!ended_ && IsWindow()) EndDialog(reply->result);
    } else if (IsWindow()) {
        auto* dlg = static_cast<QDialog*>(widget());
        // exec blocks here until done() is called through EndDialog.
        dlg->setWindowModality(Qt::ApplicationModal);
        dlg->exec();
    }
    // The result is read before teardown. Page windows are destroyed so the next DoModal makes
    // them again, while the page objects themselves remain.
    int result = result_;
    for (PropertyPage* p : pages_) p->DestroyWindow();
    DestroyWindow();
    ui_.reset();
    active_ = -1;
    return result;
}

}  // namespace plat
