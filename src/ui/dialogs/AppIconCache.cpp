/*
 * Draws application icons with rounded corners, asking the store for an icon only when no pixmap
 * is kept for the same application, path, size and pixel ratio.
 */
#include "ui/dialogs/AppIconCache.h"

#include <cmath>

#include <QPaintDevice>
#include <QPainter>

#include "core/FocusSessionStore.h"
#include "ui/kit/AppIconImage.h"
#include "ui/kit/KitStyle.h"

AppIconCache::AppIconCache(const FocusSessionStore& store) : m_store(store)
{}

void AppIconCache::paint(QPainter& painter, const QRectF& rect, const QString& bundleID, const QString& path)
{
    const int side = int(std::ceil(std::max(rect.width(), rect.height())));
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The separator keeps identifier and path from running together. A 23.5 point icon at ratio 2
    // is rounded up and its key ends in "24@2", so screens of different density get their own
    // pixmaps.
    const QString key =
        bundleID + QChar(u'\x1f') + path + QChar(u'\x1f') + QString::number(side) + u'@' + QString::number(pixelRatio);
    auto it = m_pixmaps.find(key);
    if (it == m_pixmaps.end())
        it = m_pixmaps.insert(key, appIconPixmap(m_store.appIcon(bundleID, path), side, pixelRatio));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(KitStyle::roundedRect(rect, rect.width() / 4), Qt::IntersectClip);
    painter.drawPixmap(rect, *it, QRectF(QPointF(0, 0), QSizeF(it->size())));
    painter.restore();
}

void AppIconCache::clear()
{
    m_pixmaps.clear();
}
