/*
 * Turns picture resources of the current resource module into surfaces and Qt icons. Every lookup
 * goes through FindPicture, which rejects a missing module, a missing entry, or data too short for
 * tightly packed three-byte RGB rows. Callers therefore get either null or pixels that cover the
 * declared size.
 */
#include "platform/ui/pictures.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include "platform/resources/resource_module.h"
#include "platform/ui/pictures_qt.h"
#include "platform/ui/wnd.h"
#include "platform/ui/x11_window.h"

namespace plat {
namespace {

const DataResource* FindPicture(const char* type, uint32_t id) {
    const ResourceModule* m = ResourceHandle();
    const DataResource* d = m ? m->FindData(type, id) : nullptr;
    // Rows are taken as unpadded RGB at 3 bytes per pixel, so a 16×16 picture needs at least 768
    // bytes. The product is formed in size_t.
    if (!d || d->width <= 0 || d->height <= 0 || d->size < static_cast<size_t>(d->width) * d->height * 3)
        return nullptr;
    return d;
}

std::unique_ptr<Surface> PictureSurface(const char* type, uint32_t id) {
    const DataResource* d = FindPicture(type, id);
    if (!d) return nullptr;
    auto s = std::make_unique<Surface>(d->width, d->height);
    s->SetFromRgb(d->data);
    return s;
}

}  // namespace

std::unique_ptr<Surface> LoadBitmapResource(uint32_t id) { return PictureSurface(kBitmapType, id); }

std::unique_ptr<Surface> LoadIconResource(uint32_t id) { return PictureSurface(kIconType, id); }

QIcon LoadQIconResource(uint32_t id) {
    const DataResource* d = FindPicture(kIconType, id);
    if (!d) return {};
    // This QImage only wraps the resource bytes. copy() gives the icon pixels of its own, so it no
    // longer depends on the resource buffer.
    QImage img(d->data, d->width, d->height, d->width * 3, QImage::Format_RGB888);
    return QIcon(QPixmap::fromImage(img.copy()));
}

bool SetWindowIcon(Wnd& window, uint32_t id) {
    if (!window.widget()) return false;
    QIcon icon = LoadQIconResource(id);
    if (icon.isNull()) return false;
    window.widget()->setWindowIcon(icon);
    FlushToDisplay();
    return true;
}

}  // namespace plat
