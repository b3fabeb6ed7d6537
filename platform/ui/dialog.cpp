/*
 * Builds a dialog's Qt widgets from its resource template and exposes them by control id. Build
 * looks up the template, creates either a QDialog-based top-level widget or a plain child page,
 * then creates one widget per control. It wires user actions to OnCommand, OnEditChange,
 * OnSelChange and OnDblClk. Controls maps ids to widgets and owns the radio groups. Its
 * programmatic counter is raised around changes the program makes, so the slider and list watchers
 * do not report those changes as user selections.
 */
#include "platform/ui/dialog.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#include <map>

#include "platform/resources/resource_module.h"
#include "platform/ui/control_factory.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/dialog_layout_font.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd_widget.h"

namespace plat {

namespace {

// Esc and the title bar's close go to the dialog's OnCancel, never straight to Qt.
class DialogWidget : public EventForwarder<QDialog> {
public:
    using EventForwarder<QDialog>::EventForwarder;
    // With no owner attached, Esc and close do nothing and the dialog stays open.
    void reject() override {
        if (owner) static_cast<Dialog*>(owner)->OnCancel();
    }
};

}  // namespace

// The id map does not own its widgets, which are Qt children of the dialog widget. radioGroups
// owns the parentless QButtonGroups.
struct Dialog::Controls {
    struct Entry {
        QWidget* widget = nullptr;
        ControlKind kind = ControlKind::LText;
    };
    // Ordered by id; a later template control with the same id replaces the earlier entry.
    std::map<int, Entry> byId;
    std::vector<std::unique_ptr<QButtonGroup>> radioGroups;
    // A counter rather than a flag, so nested programmatic changes stay marked until the outermost
    // one ends.
    int programmatic = 0;  // > 0 while the program changes a selection

    const Entry* Find(int id) const {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : &it->second;
    }
};

// Nothing is looked up or created here; the template is found only when Build runs.
Dialog::Dialog(uint32_t templateId, Wnd* parent)
    : templateId_(templateId), owner_(parent), controls_(std::make_unique<Controls>()) {}

Dialog::~Dialog() = default;

namespace {

// Icon resources are raw RGB triplets of width*height*3 bytes, and a shorter resource gives a null
// image. copy() gives the image its own pixels, since this QImage constructor only refers to the
// resource bytes.
QImage IconImage(uint32_t id) {
    const ResourceModule* m = ResourceHandle();
    const DataResource* d = m ? m->FindData(kIconType, id) : nullptr;
    if (!d || d->size < static_cast<size_t>(d->width) * d->height * 3) return {};
    QImage img(d->data, d->width, d->height, d->width * 3, QImage::Format_RGB888);
    return img.copy();
}

// Template text lists entries separated by '|', so "Red|Green" gives two entries. An empty text
// gives no entries rather than one empty entry.
QStringList Entries(const char* text) {
    QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QStringList() : s.split('|');
}

}  // namespace

bool Dialog::Build(Wnd* parent, bool child, Point origin) {
    // A dialog that already has a window is not built again, so Create or DoModal on a live dialog
    // fails.
    if (IsWindow()) return false;
    const ResourceModule* module = ResourceHandle();
    template_ = module ? module->FindDialog(templateId_) : nullptr;
    if (!template_) return false;
    // Reset so that a dialog built again after an earlier run starts not ended, with IDCANCEL as
    // its result.
    ended_ = false;
    result_ = IDCANCEL;
    DialogLayout layout(*template_);
    QFont font = layout.font().font;

    WndWidgetBase* base;
    QWidget* w;
    // A child page is a plain widget placed at origin inside parent. A top-level dialog is created
    // modeless here and becomes application-modal only inside DoModal.
    if (child) {
        auto* page = new WndWidget(parent ? parent->widget() : nullptr);
        base = page;
        w = page;
    } else {
        auto* dlg = new DialogWidget(parent ? parent->widget() : nullptr);
        dlg->setModal(false);
        base = dlg;
        w = dlg;
        if (template_->style & kDialogNoCaption) w->setWindowFlag(Qt::FramelessWindowHint, true);
    }
    w->setFont(font);
    w->setWindowTitle(QString::fromUtf8(template_->caption));
    Size size = layout.ClientSize();
    w->resize(size.cx, size.cy);
    if (child) w->move(origin.x, origin.y);
    // A child page is attached to parent under the template id; a top-level dialog is attached
    // with no parent and id 0.
    AttachWidget(base, child ? parent : nullptr, child ? static_cast<int>(templateId_) : 0);

    // group is the radio group being filled; consecutive radio buttons join it.
    QButtonGroup* group = nullptr;
    bool focusSet = false;
    for (uint32_t i = 0; i < template_->controlCount; ++i) {
        const ControlTemplate& c = template_->controls[i];
        Rect r = layout.ControlRect(c);
        QString text = QString::fromUtf8(c.text);
        QWidget* cw = nullptr;
        const int id = c.id;
        switch (c.kind) {
            case ControlKind::LText:
            case ControlKind::CText:
            case ControlKind::RText: {
                // Static text shows the text with its mnemonic markers removed, while other
                // controls get the raw template text.
                auto* l = new QLabel(QString::fromStdString(StripMnemonics(c.text)), w);
                l->setAlignment((c.kind == ControlKind::CText   ? Qt::AlignHCenter
                                 : c.kind == ControlKind::RText ? Qt::AlignRight
                                                                : Qt::AlignLeft) |
                                Qt::AlignTop);
                l->setWordWrap(true);
                cw = l;
                break;
            }
            case ControlKind::Edit:
                if (c.style & kStyleMultiline) {
                    auto* e = new QPlainTextEdit(text, w);
                    e->setReadOnly(c.style & kStyleReadOnly);
                    QObject::connect(e, &QPlainTextEdit::textChanged, [this, id] { OnEditChange(id); });
                    cw = e;
                } else {
                    auto* e = new QLineEdit(text, w);
                    if (c.style & kStylePassword) e->setEchoMode(QLineEdit::Password);
                    e->setReadOnly(c.style & kStyleReadOnly);
                    if (c.style & kStyleNumber)
                        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
                    QObject::connect(e, &QLineEdit::textChanged, [this, id] { OnEditChange(id); });
                    cw = e;
                }
                break;
            case ControlKind::Button:
            case ControlKind::DefButton: {
                auto* b = new QPushButton(text, w);
                b->setDefault(c.kind == ControlKind::DefButton);
                // Auto-default is off, so a button that takes the focus does not become the
                // default in place of the template's default button.
                b->setAutoDefault(false);
                QObject::connect(b, &QPushButton::clicked, [this, id] { OnCommand(id); });
                cw = b;
                break;
            }
            case ControlKind::CheckBox: {
                QCheckBox* b = NewCheckBox(c.style, text, w);
                QObject::connect(b, &QCheckBox::clicked, [this, id] { OnCommand(id); });
                cw = b;
                break;
            }
            case ControlKind::Radio: {
                auto* b = new QRadioButton(text, w);
                // A new group starts at the first radio, at the first radio after a group box, or
                // at a radio with the group style. Radios A, B, then C with kStyleGroup give
                // groups {A,B} and {C}.
                if (!group || (c.style & kStyleGroup)) {
                    controls_->radioGroups.push_back(std::make_unique<QButtonGroup>());
                    group = controls_->radioGroups.back().get();
                }
                group->addButton(b);
                QObject::connect(b, &QRadioButton::clicked, [this, id] { OnCommand(id); });
                cw = b;
                break;
            }
            case ControlKind::GroupBox: cw = new QGroupBox(text, w); break;
            case ControlKind::ComboBox: {
                auto* b = new QComboBox(w);
                b->addItems(Entries(c.text));
                // Starts with nothing selected, even when the template lists entries.
                b->setCurrentIndex(-1);
                // activated fires only for a user's choice, so index changes made by the program
                // never reach OnSelChange from here.
                QObject::connect(b, &QComboBox::activated, [this, id] { OnSelChange(id); });
                cw = b;
                // The template's height includes the drop-down list.
                r.bottom = r.top + b->sizeHint().height();
                break;
            }
            case ControlKind::ListBox: {
                auto* l = new QListWidget(w);
                l->addItems(Entries(c.text));
                if (c.style & kStyleSort) l->setSortingEnabled(true);
                // A click toggles its entry and leaves the others as they are.
                if (c.style & kStyleMultiSelect) l->setSelectionMode(QAbstractItemView::MultiSelection);
                QObject::connect(l, &QListWidget::itemDoubleClicked, [this, id] { OnDblClk(id); });
                cw = l;
                break;
            }
            case ControlKind::ListView: {
                auto* t = new QTreeWidget(w);
                t->setRootIsDecorated(false);
                // Columns are added later by InsertColumn.
                t->setColumnCount(0);
                t->setHeaderHidden(false);
                // Extended selection: Ctrl and Shift clicks add to the selection, while a plain
                // click replaces it.
                if (c.style & kStyleMultiSelect) t->setSelectionMode(QAbstractItemView::ExtendedSelection);
                cw = t;
                break;
            }
            case ControlKind::Slider: {
                auto* s = new QSlider((c.style & kStyleVertical) ? Qt::Vertical : Qt::Horizontal, w);
                // valueChanged also fires for changes made by the program, so the ones made inside
                // programmatic brackets are dropped.
                QObject::connect(s, &QSlider::valueChanged, [this, id] {
                    if (controls_->programmatic == 0) OnSelChange(id);
                });
                cw = s;
                break;
            }
            case ControlKind::Progress: cw = new QProgressBar(w); break;
            case ControlKind::Icon: {
                auto* l = new QLabel(w);
                // The template text holds the icon's resource number in decimal; atoi gives 0 for
                // text that is not a number.
                QImage img = IconImage(static_cast<uint32_t>(std::atoi(c.text)));
                if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
                cw = l;
                break;
            }
            case ControlKind::DateTime:
            case ControlKind::Spin:
            case ControlKind::Tab:
            case ControlKind::CheckList:
            case ControlKind::IpAddress:
            // These kinds are built by the control factory, which is given the control's index in
            // the template.
            case ControlKind::DragList: cw = CreateCommonControl(*this, *template_, i, w); break;
        }
        // Every list but the drag list (whose change is a move) tells the dialog when the
        // user selects another entry; a check list tells it of check changes as well.
        if (c.kind == ControlKind::ListBox || c.kind == ControlKind::ListView || c.kind == ControlKind::CheckList) {
            WatchSelection(*static_cast<QAbstractItemView*>(cw), [this, id] {
                if (controls_->programmatic == 0) OnSelChange(id);
            });
        }
        // A group box closes the current radio group, so radios after it start a new group. Any
        // other control that is not a radio leaves the group open.
        if (c.kind != ControlKind::Radio) group = (c.kind == ControlKind::GroupBox) ? nullptr : group;
        cw->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (c.style & kStyleDisabled) cw->setEnabled(false);
        if (c.style & kStyleHidden) cw->hide();
        // Controls without a tab stop can still take the focus by a click.
        if (c.style & kStyleNoTabStop) cw->setFocusPolicy(Qt::ClickFocus);
        // The first control that is enabled, visible and tab-focusable, and is not static text, a
        // group box or an icon, gets the initial focus.
        if (!focusSet && cw->focusPolicy() & Qt::TabFocus && cw->isEnabled() && !(c.style & kStyleHidden) &&
            c.kind != ControlKind::LText && c.kind != ControlKind::CText && c.kind != ControlKind::RText &&
            c.kind != ControlKind::GroupBox && c.kind != ControlKind::Icon) {
            cw->setFocus();
            focusSet = true;
        }
        // A control with a negative id gets a widget but cannot be reached through any of the id
        // functions.
        if (id >= 0) controls_->byId[id] = {cw, c.kind};
    }
    return true;
}

int Dialog::DoModal() {
    int result = IDCANCEL;
    {
        // The callback given to the run ends the dialog as cancelled. The run's scope closes
        // before DestroyWindow below.
        ModalRun run(owner_, [this] { EndDialog(IDCANCEL); });
        if (run.Cancelled()) return IDCANCEL;  // the owner is going: not shown at all
        // Returns -1 when the template is missing or the dialog is already built.
        if (!Build(owner_, false, {})) return -1;
        OnInitDialog();
        // OnInitDialog may already have called EndDialog, in which case the dialog is never shown
        // or run.
        if (!ended_) {
            ModalRequest request;
            request.kind = ModalKind::Dialog;
            request.id = templateId_;
            request.caption = GetWindowText();
            request.dialog = this;
            // Shown while a hook drives it, so keys and clicks act as they would for the user.
            widget()->show();
            // A hook's reply ends the dialog with the reply's result, unless the dialog's own
            // handlers, driven by the hook, already ended it.
            if (auto reply = AskModalHook(request)) {
                if (!ended_ && IsWindow()) EndDialog(reply->result);
            } else if (IsWindow() && !ended_) {
                auto* dlg = static_cast<QDialog*>(widget());
                dlg->setWindowModality(Qt::ApplicationModal);
                // modalRunning_ marks the nested exec loop, which runs until EndDialog calls
                // done(). OnWidgetLost clears modalRunning_ too.
                modalRunning_ = true;
                dlg->exec();
                modalRunning_ = false;
            }
        }
        // Read inside the scope, after the run, and kept for return past DestroyWindow.
        result = result_;
    }
    // After the run has ended, so that an owner waiting for it sees no modal left.
    DestroyWindow();
    return result;
}

// Ends the dialog as cancelled and drops every id entry and radio group, so later lookups by id
// find nothing.
void Dialog::OnWidgetLost() {
    ended_ = true;
    result_ = IDCANCEL;
    modalRunning_ = false;
    controls_->byId.clear();
    controls_->radioGroups.clear();
}

bool Dialog::Create(Wnd* parent) {
    // Without a parent, the owner given to the constructor is kept.
    if (parent) owner_ = parent;
    if (!Build(owner_, false, {})) return false;
    widget()->show();
    OnInitDialog();
    // OnInitDialog may have destroyed the window, so success means the window still exists.
    return IsWindow();
}

bool Dialog::CreateChild(Wnd* parent, Point origin) {
    if (!Build(parent, true, origin)) return false;
    widget()->show();
    OnInitDialog();
    return IsWindow();
}

void Dialog::EndDialog(int result) {
    // ended_ and result_ are set even when there is no window, so an EndDialog called inside
    // OnInitDialog keeps DoModal from showing the dialog.
    ended_ = true;
    result_ = result;
    if (!IsWindow()) return;
    // done() ends exec with result. A child page is not a QDialog, so it is only hidden.
    if (auto* dlg = qobject_cast<QDialog*>(widget()))
        dlg->done(result);
    else
        widget()->hide();
}

bool Dialog::OnInitDialog() {
    // Showing direction: the controls are filled from the members.
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    // Only a successful save ends the dialog with IDOK; a failed one leaves it open.
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

// Only IDOK and IDCANCEL are handled here; every other id returns false.
bool Dialog::OnCommand(int id) {
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool Dialog::UpdateData(bool saveAndValidate) {
    // A fresh DataExchange for each call, so a failure in one UpdateData does not carry over into
    // the next.
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.failed();
}

// ---- controls ----

bool Dialog::HasDlgItem(int id) const { return controls_->Find(id) != nullptr; }

QWidget* Dialog::GetDlgItem(int id) const {
    const Controls::Entry* e = controls_->Find(id);
    return e ? e->widget : nullptr;
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
    QWidget* w = GetDlgItem(id);
    QString s = QString::fromStdString(text);
    // The first matching widget kind wins. Kinds not handled here, such as sliders and lists,
    // ignore the call.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(s);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(s);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // findText gives -1 when no entry has this text, so the combo box is left with nothing
        // selected.
        int i = c->findText(s);
        ++controls_->programmatic;
        c->setCurrentIndex(i);
        --controls_->programmatic;
    }
}

// Unknown ids and unhandled kinds give an empty string.
std::string Dialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    return {};
}

void Dialog::SetDlgItemInt(int id, int value) { SetDlgItemText(id, std::to_string(value)); }

void Dialog::CheckDlgButton(int id, int check) {
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        QButtonGroup* g = b->group();
        bool exclusive = g && g->exclusive();
        // An exclusive group would refuse to clear its checked button.
        if (exclusive && !check) g->setExclusive(false);
        b->setChecked(check != 0);
        if (exclusive && !check) g->setExclusive(true);
    }
}

int Dialog::IsDlgButtonChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return b && b->isChecked() ? 1 : 0;
}

// Every existing id from first to last is set, with only id checked; ids missing from the dialog
// in that range are skipped.
void Dialog::CheckRadioButton(int first, int last, int id) {
    for (int i = first; i <= last; ++i)
        if (HasDlgItem(i)) CheckDlgButton(i, i == id);
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

// Only single-line edits take a length limit.
void Dialog::LimitText(int id, int count) {
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id))) e->setMaxLength(count);
}

void Dialog::EnableDlgItems(std::span<const int> ids, bool enable) {
    for (int id : ids) EnableDlgItem(id, enable);
}

bool Dialog::IsDlgItemEnabled(int id) const {
    QWidget* w = GetDlgItem(id);
    return w && w->isEnabled();
}

void Dialog::ShowDlgItem(int id, bool show) {
    if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

bool Dialog::IsDlgItemVisible(int id) const {
    QWidget* w = GetDlgItem(id);
    // isHidden rather than isVisible: a control counts as visible unless it was hidden, even while
    // the dialog itself is not shown.
    return w && !w->isHidden();
}

int Dialog::AddItemString(int id, const std::string& text) {
    QWidget* w = GetDlgItem(id);
    QString s = QString::fromStdString(text);
    ++controls_->programmatic;
    int index = -1;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Adding to an empty combo box can select the new entry, so the previous index (for
        // example -1) is put back.
        int keep = c->currentIndex();
        c->addItem(s);
        c->setCurrentIndex(keep);
        index = c->count() - 1;
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        auto* item = new QListWidgetItem(s);
        l->addItem(item);
        // row() rather than count()-1, because a sorted list places the new entry in order.
        index = l->row(item);
    }
    --controls_->programmatic;
    return index;
}

void Dialog::ResetItems(int id) {
    QWidget* w = GetDlgItem(id);
    ++controls_->programmatic;
    if (auto* c = qobject_cast<QComboBox*>(w)) c->clear();
    else if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
    else if (auto* t = qobject_cast<QTreeWidget*>(w)) t->clear();
    --controls_->programmatic;
}

int Dialog::GetItemCount(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
    if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->topLevelItemCount();
    if (auto* t = qobject_cast<QTabBar*>(w)) return t->count();
    return 0;
}

std::string Dialog::GetItemText(int id, int index) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return index >= 0 && index < c->count() ? c->itemText(index).toStdString() : "";
    if (auto* l = qobject_cast<QListWidget*>(w))
        return index >= 0 && index < l->count() ? l->item(index)->text().toStdString() : "";
    if (auto* t = qobject_cast<QTabBar*>(w)) return index >= 0 && index < t->count() ? t->tabText(index).toStdString() : "";
    // Report list views fall through to the text in column 0 of the row.
    return GetCellText(id, index, 0);
}

int Dialog::GetCurSel(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
    // The current item of a list widget can be unselected, for example after a multi-select click
    // toggled it off, so only a selected current row counts.
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
    // For a list view, the current row counts whether or not it is selected.
    if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->currentItem() ? t->indexOfTopLevelItem(t->currentItem()) : -1;
    return -1;
}

void Dialog::SetCurSel(int id, int index) {
    QWidget* w = GetDlgItem(id);
    ++controls_->programmatic;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Out-of-range indexes clear the selection: index 5 on a three-entry combo box gives -1.
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (index >= 0 && index < l->count()) {
            l->setCurrentRow(index);
        } else {
            l->setCurrentRow(-1);
            l->clearSelection();
        }
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        // topLevelItem gives null for an index past the end, which clears the current row.
        t->setCurrentItem(index >= 0 ? t->topLevelItem(index) : nullptr);
    }
    --controls_->programmatic;
}

void Dialog::SetRange(int id, int low, int high) {
    QWidget* w = GetDlgItem(id);
    ++controls_->programmatic;
    if (auto* s = qobject_cast<QSlider*>(w)) s->setRange(low, high);
    else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setRange(low, high);
    --controls_->programmatic;
}

void Dialog::SetPos(int id, int pos) {
    QWidget* w = GetDlgItem(id);
    ++controls_->programmatic;
    if (auto* s = qobject_cast<QSlider*>(w)) s->setValue(pos);
    else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(pos);
    --controls_->programmatic;
}

int Dialog::GetPos(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* s = qobject_cast<QSlider*>(w)) return s->value();
    if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
    return 0;
}

void Dialog::InsertColumn(int id, int column, const std::string& heading, int width) {
    auto* t = qobject_cast<QTreeWidget*>(GetDlgItem(id));
    if (!t) return;
    QStringList labels;
    for (int i = 0; i < t->columnCount(); ++i) labels << t->headerItem()->text(i);
    // An out-of-range column is clamped: with 2 columns, column 9 becomes 2 and is appended. All
    // headings are then set again in their new order.
    column = std::clamp(column, 0, static_cast<int>(labels.size()));
    labels.insert(column, QString::fromStdString(heading));
    t->setColumnCount(static_cast<int>(labels.size()));
    t->setHeaderLabels(labels);
    t->setColumnWidth(column, width);
}

int Dialog::InsertRow(int id, int row, const std::string& text) {
    auto* t = qobject_cast<QTreeWidget*>(GetDlgItem(id));
    if (!t) return -1;
    // Clamped like columns; the returned index is where the row actually went.
    row = std::clamp(row, 0, t->topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdString(text));
    ++controls_->programmatic;
    t->insertTopLevelItem(row, item);
    --controls_->programmatic;
    return row;
}

void Dialog::SetCellText(int id, int row, int column, const std::string& text) {
    auto* t = qobject_cast<QTreeWidget*>(GetDlgItem(id));
    if (!t || row < 0 || row >= t->topLevelItemCount()) return;
    t->topLevelItem(row)->setText(column, QString::fromStdString(text));
}

std::string Dialog::GetCellText(int id, int row, int column) const {
    auto* t = qobject_cast<QTreeWidget*>(GetDlgItem(id));
    if (!t || row < 0 || row >= t->topLevelItemCount()) return {};
    return t->topLevelItem(row)->text(column).toStdString();
}

void Dialog::DeleteRow(int id, int row) {
    if (auto* l = qobject_cast<QListWidget*>(GetDlgItem(id))) {
        if (row < 0 || row >= l->count()) return;
        ++controls_->programmatic;
        delete l->takeItem(row);
        --controls_->programmatic;
        return;
    }
    auto* t = qobject_cast<QTreeWidget*>(GetDlgItem(id));
    if (!t || row < 0 || row >= t->topLevelItemCount()) return;
    ++controls_->programmatic;
    delete t->takeTopLevelItem(row);
    --controls_->programmatic;
}

void Dialog::ClickDlgButton(int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) b->click();
}

void Dialog::TypeDlgItemText(int id, const std::string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        // Focus first, so the insert acts like typing: it replaces any selected text, and
        // textChanged reaches OnEditChange.
        e->setFocus();
        e->insert(QString::fromStdString(text));
    } else {
        // Other kinds append through SetDlgItemText, so a combo box selects the entry that matches
        // the combined text.
        SetDlgItemText(id, GetDlgItemText(id) + text);
    }
}

void Dialog::ChooseItem(int id, int index) {
    QWidget* w = GetDlgItem(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The combo box change is bracketed, then OnSelChange is called once directly, as a user's
        // choice would cause. Lists and list views change outside any bracket, so their watchers
        // report the change themselves.
        ++controls_->programmatic;
        c->setCurrentIndex(index);
        --controls_->programmatic;
        OnSelChange(id);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        l->setCurrentRow(index);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        t->setCurrentItem(t->topLevelItem(index));
    }
}

void Dialog::DoubleClickItem(int id, int index) {
    auto* l = qobject_cast<QListWidget*>(GetDlgItem(id));
    if (!l || index < 0 || index >= l->count()) return;
    l->setCurrentRow(index);
    // Emitting the signal directly runs OnDblClk just as a real double click would.
    emit l->itemDoubleClicked(l->item(index));
}

void Dialog::GotoDlgCtrl(int id) {
    if (QWidget* w = GetDlgItem(id)) w->setFocus();
}

int Dialog::GetFocusId() const {
    QWidget* focus = widget() ? widget()->focusWidget() : nullptr;
    // Returns 0 when the focus is on no control of this dialog, or when there is no widget.
    for (const auto& [id, e] : controls_->byId)
        if (e.widget == focus) return id;
    return 0;
}

Rect Dialog::GetDlgItemRect(int id) const {
    QWidget* w = GetDlgItem(id);
    if (!w) return {};
    QRect g = w->geometry();
    // Converts Qt's width and height into right and bottom edges: a control 10 pixels wide at left
    // 5 gives right 15.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

}  // namespace plat
