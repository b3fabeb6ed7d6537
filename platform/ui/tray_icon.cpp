/*
 * TrayIcon keeps the wanted state in Impl (icon id, tip, click handler, added) apart from the
 * QSystemTrayIcon, which is made only when a tray exists. Add records that state and calls
 * ShowInTray. ShowInTray can be called again later to make the Qt icon once a tray appears, and
 * Remove clears everything. Tests can force IsAvailable through g_availableForTest, so inTray can
 * be true with no Qt icon at all.
 */
#include "platform/ui/tray_icon.h"

#include <QtWidgets/QSystemTrayIcon>

#include "platform/ui/pictures_qt.h"

namespace plat {
namespace {

// Unset means Qt is asked; a value overrides Qt's answer.
std::optional<bool> g_availableForTest;

}  // namespace

struct TrayIcon::Impl {
    std::unique_ptr<QSystemTrayIcon> icon;  // only where the desktop has a tray
    std::function<void()> onClick;
    std::string tip;
    uint32_t iconId = 0;
    bool added = false;
    bool inTray = false;
};

TrayIcon::TrayIcon() : impl_(std::make_unique<Impl>()) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::IsAvailable() {
    return g_availableForTest ? *g_availableForTest : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailableForTest(std::optional<bool> available) { g_availableForTest = available; }

bool TrayIcon::Add(uint32_t iconId, const std::string& tip, std::function<void()> onClick) {
    QIcon picture = LoadQIconResource(iconId);
    if (picture.isNull()) return false;
    Remove();
    impl_->onClick = std::move(onClick);
    impl_->tip = tip;
    impl_->iconId = iconId;
    impl_->added = true;
    ShowInTray();
    return true;
}

bool TrayIcon::ShowInTray() {
    if (!impl_->added) return false;
    impl_->inTray = IsAvailable();
    // inTray follows the possibly forced availability. The Qt icon is made only when a real tray
    // exists and there is no icon yet, and the result still reports inTray.
    if (!impl_->inTray || impl_->icon || !QSystemTrayIcon::isSystemTrayAvailable()) return impl_->inTray;
    impl_->icon = std::make_unique<QSystemTrayIcon>(LoadQIconResource(impl_->iconId));
    impl_->icon->setToolTip(QString::fromStdString(impl_->tip));
    // The icon is the connection's context, so the connection ends with it. impl is a raw pointer
    // into this TrayIcon.
    QObject::connect(impl_->icon.get(), &QSystemTrayIcon::activated, impl_->icon.get(),
                     [impl = impl_.get()](QSystemTrayIcon::ActivationReason reason) {
                         // A left click; the context menu, double and middle clicks are not
                         // the program's.
                         if (reason != QSystemTrayIcon::Trigger || !impl->onClick) return;
                         // Copied first, because the handler may call Remove, which clears
                         // onClick.
                         auto handler = impl->onClick;
                         handler();
                     });
    impl_->icon->show();
    return true;
}

// Availability is checked again, so a tray that has gone away reports false.
bool TrayIcon::IsInTray() const { return impl_->added && impl_->inTray && IsAvailable(); }

bool TrayIcon::SetIcon(uint32_t iconId) {
    if (!impl_->added) return false;
    QIcon picture = LoadQIconResource(iconId);
    if (picture.isNull()) return false;
    impl_->iconId = iconId;
    // Without a Qt icon only the id is kept, and ShowInTray uses it later.
    if (impl_->icon) impl_->icon->setIcon(picture);
    return true;
}

void TrayIcon::Remove() {
    if (impl_->icon) {
        impl_->icon->hide();
        // Disconnecting first stops an activation still pending from the old icon from reaching
        // the cleared handler.
        QObject::disconnect(impl_->icon.get(), nullptr, nullptr, nullptr);
        // Later: the icon may be reporting the click that led here.
        impl_->icon.release()->deleteLater();
    }
    impl_->added = false;
    impl_->inTray = false;
    impl_->iconId = 0;
    impl_->onClick = {};
}

bool TrayIcon::IsAdded() const { return impl_->added; }

uint32_t TrayIcon::IconId() const { return impl_->iconId; }

void TrayIcon::Click() {
    if (!impl_->added || !impl_->onClick) return;
    // The handler may remove the icon; it runs from a copy.
    auto handler = impl_->onClick;
    handler();
}

}  // namespace plat
