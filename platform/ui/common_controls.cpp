#include "platform/ui/common_controls.h"

#include <QtCore/QDateTime>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <algorithm>

#include "platform/ui/control_factory.h"
#include "platform/ui/dialog.h"
#include "platform/ui/pictures.h"

namespace plat {

namespace {

constexpr int kRowDataRole = Qt::UserRole + 1;

// Up and down arrows beside a buddy edit: each press moves the edit's number one step
// within the range, as the user would type it (the dialog hears the edit change).
class SpinWidget : public QWidget {
public:
    SpinWidget(QWidget* parent, QLineEdit* buddy) : QWidget(parent), buddy_(buddy) {
        up_ = new QToolButton(this);
        down_ = new QToolButton(this);
        up_->setArrowType(Qt::UpArrow);
        down_->setArrowType(Qt::DownArrow);
        up_->setAutoRepeat(true);
        down_->setAutoRepeat(true);
        up_->setFocusPolicy(Qt::NoFocus);
        down_->setFocusPolicy(Qt::NoFocus);
        QObject::connect(up_, &QToolButton::clicked, [this] { Step(1); });
        QObject::connect(down_, &QToolButton::clicked, [this] { Step(-1); });
    }
    void SetRange(int low, int high) {
        low_ = low;
        high_ = high;
    }
    void Step(int delta) {
        if (!buddy_) return;
        bool ok = false;
        int value = buddy_->text().toInt(&ok);
        int lo = std::min(low_, high_), hi = std::max(low_, high_);
        value = ok ? std::clamp(value + delta, lo, hi) : lo;
        buddy_->setText(QString::number(value));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        int h = height() / 2;
        up_->setGeometry(0, 0, width(), h);
        down_->setGeometry(0, h, width(), height() - h);
    }

private:
    QLineEdit* buddy_;
    QToolButton* up_;
    QToolButton* down_;
    int low_ = 0;
    int high_ = 100;
};

// Check boxes: the automatic three-state box steps cleared, checked, indeterminate as the
// system's does; a manual box keeps its state until the program sets it, and its double
// click counts as the one click it is.
// Date and time pickers take typed digits as the system's do: a click selects the field under
// the pointer, and a digit typed at the start of a field replaces the whole field. Left to
// itself the edit puts a text cursor there and refuses every digit, since a full field has
// no room for one more.
class DateTimeWidget : public QDateTimeEdit {
public:
    DateTimeWidget(const QDateTime& value, QWidget* parent) : QDateTimeEdit(value, parent) {
        lineEdit()->installEventFilter(this);
    }

protected:
    // Clicks land on the edit inside; keys come to the picker, which holds the focus.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
            SelectField();
        return QDateTimeEdit::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->text().size() == 1 && e->text()[0].isDigit() && AtFieldStart()) SelectField();
        QDateTimeEdit::keyPressEvent(e);
    }

private:
    void SelectField() {
        if (currentSection() != NoSection) setSelectedSection(currentSection());
    }
    bool AtFieldStart() const {
        const QLineEdit* e = lineEdit();
        const int at = e->cursorPosition();
        return !e->hasSelectedText() && (at == 0 || !e->text().at(at - 1).isDigit());
    }
};

class CheckBoxWidget : public QCheckBox {
public:
    CheckBoxWidget(uint32_t style, const QString& text, QWidget* parent) : QCheckBox(text, parent), style_(style) {
        setTristate(style & kStyleThreeState);
    }

protected:
    void nextCheckState() override {
        if (style_ & kStyleManual) return;
        if (style_ & kStyleThreeState) {
            setCheckState(checkState() == Qt::Unchecked ? Qt::Checked
                          : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
            return;
        }
        QCheckBox::nextCheckState();
    }
    // The second press of a double click comes with the double click; its release is not
    // a click of its own.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (style_ & kStyleManual) {
            swallowRelease_ = true;
            e->accept();
            return;
        }
        QCheckBox::mouseDoubleClickEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (swallowRelease_) {
            swallowRelease_ = false;
            setDown(false);
            e->accept();
            return;
        }
        QCheckBox::mouseReleaseEvent(e);
    }

private:
    uint32_t style_;
    bool swallowRelease_ = false;
};

QTreeWidget* ListView(const Dialog& dialog, int id) { return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(id)); }
QListWidget* List(const Dialog& dialog, int id) { return qobject_cast<QListWidget*>(dialog.GetDlgItem(id)); }

// Entry `from` moves to position `to`, through the model as a drop would move it, so the
// dialog hears every move the same way.
void MoveListRow(QListWidget& l, int from, int to) {
    if (from < 0 || from >= l.count() || to < 0 || to >= l.count() || from == to) return;
    l.model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
}

// A list whose entries the user reorders with the left button: press on an entry, drag it
// and let go over the entry whose place it takes (above the list: the first place; below the
// last entry: the last place). The pointer is held by the list while the button is down, so
// the move needs no drag-and-drop service from the display.
class DragListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        QListWidget::mousePressEvent(e);
        dragging_ = false;
        from_ = e->button() == Qt::LeftButton ? indexAt(e->position().toPoint()).row() : -1;
        pressedAt_ = e->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (from_ < 0 || !(e->buttons() & Qt::LeftButton)) return QListWidget::mouseMoveEvent(e);
        if (!dragging_ && (e->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            viewport()->setCursor(Qt::DragMoveCursor);
        }
        // While an entry is dragged, the selection stays on it.
        if (!dragging_) QListWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool drop = dragging_ && e->button() == Qt::LeftButton;
        const int from = from_;
        dragging_ = false;
        from_ = -1;
        viewport()->unsetCursor();
        if (!drop) return QListWidget::mouseReleaseEvent(e);
        const int to = TargetRow(e->position().toPoint());
        MoveListRow(*this, from, to);
        setCurrentRow(to);
        e->accept();
    }

private:
    int TargetRow(QPoint p) const {
        const int row = indexAt(p).row();
        if (row >= 0) return row;
        const QRect first = visualRect(model()->index(0, 0));
        return p.y() < first.top() ? 0 : count() - 1;
    }

    int from_ = -1;
    QPoint pressedAt_;
    bool dragging_ = false;
};

QWidget* NewListControl(Dialog& dialog, int id, ControlKind kind, QWidget* parent) {
    if (kind == ControlKind::CheckList) {
        auto* l = new QListWidget(parent);
        QObject::connect(l, &QListWidget::itemChanged, [&dialog, id] { dialog.OnSelChange(id); });
        return l;
    }
    auto* l = new DragListWidget(parent);
    QObject::connect(l->model(), &QAbstractItemModel::rowsMoved, [&dialog, id] { dialog.OnSelChange(id); });
    return l;
}

}  // namespace

void WatchSelection(QAbstractItemView& view, std::function<void()> changed) {
    // Not the view's current-row signals: a mouse press moves the current row before it
    // selects it, so whoever asked for the selection then would find none (or the old one).
    QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, &view,
                     [changed = std::move(changed)] { changed(); });
}

QCheckBox* NewCheckBox(uint32_t style, const QString& text, QWidget* parent) {
    return new CheckBoxWidget(style, text, parent);
}

QWidget* CreateCommonControl(Dialog& dialog, const DialogTemplate& t, uint32_t index, QWidget* parent) {
    const ControlTemplate& c = t.controls[index];
    if (c.kind == ControlKind::DateTime) {
        auto* e = new DateTimeWidget(QDateTime::currentDateTime(), parent);
        e->setDisplayFormat((c.style & kStyleTime) ? "HH:mm:ss" : "yyyy/MM/dd");
        // The system's pickers cover the years of its 32-bit times.
        e->setDateTimeRange(QDateTime(QDate(1970, 1, 1), QTime(0, 0)), QDateTime(QDate(2037, 12, 31), QTime(23, 59, 59)));
        e->setCalendarPopup(!(c.style & kStyleTime));
        QObject::connect(e, &QDateTimeEdit::dateTimeChanged, [&dialog, id = c.id] { dialog.OnDateTimeChange(id); });
        return e;
    }
    if (c.kind == ControlKind::Tab) {
        auto* t = new QTabBar(parent);
        t->setExpanding(false);
        QObject::connect(t, &QTabBar::currentChanged, [&dialog, id = c.id] { dialog.OnSelChange(id); });
        return t;
    }
    if (c.kind == ControlKind::CheckList || c.kind == ControlKind::DragList)
        return NewListControl(dialog, c.id, c.kind, parent);
    if (c.kind == ControlKind::IpAddress) {
        auto* e = new QLineEdit(parent);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(R"(((\d{1,3})?\.){0,3}(\d{1,3})?)"), e));
        return e;
    }
    // Spin: its buddy is the control just before it, as the system's automatic buddy.
    QLineEdit* buddy = index > 0 ? qobject_cast<QLineEdit*>(dialog.GetDlgItem(t.controls[index - 1].id)) : nullptr;
    return new SpinWidget(parent, buddy);
}

void SetDateTimeFormat(Dialog& dialog, int id, const std::string& format) {
    if (auto* e = qobject_cast<QDateTimeEdit*>(dialog.GetDlgItem(id))) e->setDisplayFormat(QString::fromStdString(format));
}

std::string GetDateTimeFormat(const Dialog& dialog, int id) {
    auto* e = qobject_cast<QDateTimeEdit*>(dialog.GetDlgItem(id));
    return e ? e->displayFormat().toStdString() : std::string();
}

void SetDateTime(Dialog& dialog, int id, const SYSTEMTIME& v) {
    auto* e = qobject_cast<QDateTimeEdit*>(dialog.GetDlgItem(id));
    if (!e) return;
    // The program's change is not the user's: the dialog hears nothing of it.
    QSignalBlocker quiet(e);
    e->setDateTime(QDateTime(QDate(v.wYear, v.wMonth, v.wDay), QTime(v.wHour, v.wMinute, v.wSecond)));
}

SYSTEMTIME GetDateTime(const Dialog& dialog, int id) {
    SYSTEMTIME st{};
    auto* e = qobject_cast<QDateTimeEdit*>(dialog.GetDlgItem(id));
    if (!e) return st;
    QDateTime dt = e->dateTime();
    st.wYear = static_cast<uint16_t>(dt.date().year());
    st.wMonth = static_cast<uint16_t>(dt.date().month());
    st.wDay = static_cast<uint16_t>(dt.date().day());
    st.wDayOfWeek = static_cast<uint16_t>(dt.date().dayOfWeek() % 7);
    st.wHour = static_cast<uint16_t>(dt.time().hour());
    st.wMinute = static_cast<uint16_t>(dt.time().minute());
    st.wSecond = static_cast<uint16_t>(dt.time().second());
    return st;
}

void SetSpinRange(Dialog& dialog, int id, int low, int high) {
    if (auto* s = dynamic_cast<SpinWidget*>(dialog.GetDlgItem(id))) s->SetRange(low, high);
}

void StepSpin(Dialog& dialog, int id, int delta) {
    if (auto* s = dynamic_cast<SpinWidget*>(dialog.GetDlgItem(id))) s->Step(delta);
}

void SetCheckState(Dialog& dialog, int id, int state) {
    auto* b = qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
    if (!b) return;
    if (state == BST_INDETERMINATE && !b->isTristate()) state = BST_CHECKED;
    b->setCheckState(state == BST_UNCHECKED ? Qt::Unchecked : state == BST_CHECKED ? Qt::Checked : Qt::PartiallyChecked);
}

int GetCheckState(const Dialog& dialog, int id) {
    auto* b = qobject_cast<QCheckBox*>(dialog.GetDlgItem(id));
    if (!b) return BST_UNCHECKED;
    switch (b->checkState()) {
        case Qt::Checked: return BST_CHECKED;
        case Qt::PartiallyChecked: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
    }
}

void SetColumnCentred(Dialog& dialog, int id, int column) {
    QTreeWidget* t = ListView(dialog, id);
    if (!t || column < 0 || column >= t->columnCount()) return;
    t->headerItem()->setTextAlignment(column, Qt::AlignCenter);
}

int ListTextWidth(const Dialog& dialog, int id, const std::string& text) {
    QWidget* w = dialog.GetDlgItem(id);
    return w ? QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(text)) : 0;
}

int ListClientWidth(const Dialog& dialog, int id) {
    QTreeWidget* t = ListView(dialog, id);
    if (!t) return 0;
    return std::max(0, t->width() - 2 * t->frameWidth() - t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t));
}

void SetCellToolTip(Dialog& dialog, int id, int row, int column, const std::string& text) {
    QTreeWidget* t = ListView(dialog, id);
    if (!t || row < 0 || row >= t->topLevelItemCount()) return;
    t->topLevelItem(row)->setToolTip(column, QString::fromStdString(text));
}

std::vector<int> GetSelectedRows(const Dialog& dialog, int id) {
    std::vector<int> rows;
    if (QListWidget* l = List(dialog, id)) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) rows.push_back(i);
        return rows;
    }
    QTreeWidget* t = ListView(dialog, id);
    if (!t) return rows;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (t->topLevelItem(i)->isSelected()) rows.push_back(i);
    return rows;
}

namespace {

// The program's selection is not the user's: the dialog hears nothing of it. The quiet model
// tells the view nothing either, so the view is told to draw its rows again.
template <class Item>
void SelectQuietly(QAbstractItemView& view, Item* item, bool selected) {
    {
        QSignalBlocker quiet(view.selectionModel());
        item->setSelected(selected);
    }
    view.viewport()->update();
}

}  // namespace

void SetRowSelected(Dialog& dialog, int id, int row, bool selected) {
    if (QListWidget* l = List(dialog, id)) {
        if (row >= 0 && row < l->count()) SelectQuietly(*l, l->item(row), selected);
        return;
    }
    QTreeWidget* t = ListView(dialog, id);
    if (t && row >= 0 && row < t->topLevelItemCount()) SelectQuietly(*t, t->topLevelItem(row), selected);
}

void SetRowData(Dialog& dialog, int id, int row, const void* data) {
    const QVariant value = QVariant::fromValue(reinterpret_cast<quintptr>(data));
    if (QListWidget* l = List(dialog, id)) {
        if (row >= 0 && row < l->count()) l->item(row)->setData(kRowDataRole, value);
        return;
    }
    QTreeWidget* t = ListView(dialog, id);
    if (!t || row < 0 || row >= t->topLevelItemCount()) return;
    QTreeWidgetItem* item = t->topLevelItem(row);
    item->setData(0, kRowDataRole, value);
    // Rows take the alignment of their columns when they are filled.
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->headerItem()->textAlignment(c) & Qt::AlignHCenter) item->setTextAlignment(c, Qt::AlignCenter);
}

const void* GetRowData(const Dialog& dialog, int id, int row) {
    if (QListWidget* l = List(dialog, id)) {
        if (row < 0 || row >= l->count()) return nullptr;
        return reinterpret_cast<const void*>(l->item(row)->data(kRowDataRole).value<quintptr>());
    }
    QTreeWidget* t = ListView(dialog, id);
    if (!t || row < 0 || row >= t->topLevelItemCount()) return nullptr;
    return reinterpret_cast<const void*>(t->topLevelItem(row)->data(0, kRowDataRole).value<quintptr>());
}

int InsertTab(Dialog& dialog, int id, int index, const std::string& text) {
    auto* t = qobject_cast<QTabBar*>(dialog.GetDlgItem(id));
    if (!t) return -1;
    QSignalBlocker quiet(t);
    return t->insertTab(index, QString::fromStdString(text));
}

int GetCurTab(const Dialog& dialog, int id) {
    auto* t = qobject_cast<QTabBar*>(dialog.GetDlgItem(id));
    return t ? t->currentIndex() : -1;
}

void SetCurTab(Dialog& dialog, int id, int index) {
    auto* t = qobject_cast<QTabBar*>(dialog.GetDlgItem(id));
    if (!t) return;
    QSignalBlocker quiet(t);
    t->setCurrentIndex(index);
}

Rect GetTabClientRect(const Dialog& dialog, int id) {
    Rect r = dialog.GetDlgItemRect(id);
    if (auto* t = qobject_cast<QTabBar*>(dialog.GetDlgItem(id))) r.top = std::min(r.bottom, r.top + t->sizeHint().height());
    return r;
}

int AddCheckItem(Dialog& dialog, int id, const std::string& text, bool checked) {
    QListWidget* l = List(dialog, id);
    if (!l) return -1;
    QSignalBlocker quiet(l);
    auto* item = new QListWidgetItem(QString::fromStdString(text), l);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return l->row(item);
}

void SetItemChecked(Dialog& dialog, int id, int index, bool checked) {
    QListWidget* l = List(dialog, id);
    if (!l || index < 0 || index >= l->count()) return;
    QSignalBlocker quiet(l);
    l->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool IsItemChecked(const Dialog& dialog, int id, int index) {
    QListWidget* l = List(dialog, id);
    return l && index >= 0 && index < l->count() && l->item(index)->checkState() == Qt::Checked;
}

void SetIpAddress(Dialog& dialog, int id, uint32_t a) {
    if (auto* e = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)))
        e->setText(QString("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF));
}

bool GetIpAddress(const Dialog& dialog, int id, uint32_t& address) {
    auto* e = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    if (!e) return false;
    QStringList parts = e->text().split('.');
    if (parts.size() != 4) return false;
    uint32_t value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        uint n = part.trimmed().toUInt(&ok);
        if (!ok || n > 255) return false;
        value = value << 8 | n;
    }
    address = value;
    return true;
}

void DragListItem(Dialog& dialog, int id, int from, int to) {
    if (QListWidget* l = List(dialog, id)) MoveListRow(*l, from, to);
}

bool SetButtonIcon(Dialog& dialog, int id, uint32_t iconId) {
    auto* b = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    std::unique_ptr<Surface> icon = LoadIconResource(iconId);
    if (!b || !icon) return false;
    b->setIcon(QIcon(QPixmap::fromImage(icon->image())));
    b->setIconSize(QSize(icon->width(), icon->height()));
    return true;
}

bool SetButtonStripImage(Dialog& dialog, int id, uint32_t bitmapId, int index, int imageWidth, uint32_t transparent) {
    auto* b = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    std::unique_ptr<Surface> strip = LoadBitmapResource(bitmapId);
    if (!b || !strip || imageWidth <= 0 || index < 0 || (index + 1) * imageWidth > strip->width()) return false;
    QImage image = strip->image().copy(index * imageWidth, 0, imageWidth, strip->height());
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = 0xFF000000u | (transparent & 0xFFFFFFu);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(image.size());
    return true;
}

}  // namespace plat
