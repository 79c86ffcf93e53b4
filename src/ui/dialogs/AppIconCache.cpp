#include "AppIconCache.h"

#include <QPainter>

#include "DialogStyle.h"
#include "FocusSessionStore.h"
#include "QuilbyTheme.h"
#include "SymbolGlyph.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int probeSize = 32;

// An icon that names a file or theme entry it cannot draw is as good as none.
QIcon usable(const QIcon& icon)
{
    if (icon.isNull() || icon.pixmap(QSize(probeSize, probeSize)).isNull())
        return {};
    return icon;
}

} // namespace

AppIconCache::AppIconCache(const FocusSessionStore& store) : m_store(store)
{}

QIcon AppIconCache::icon(const QString& bundleID, const QString& path)
{
    const QString key = bundleID + QChar(u'\x1f') + path;
    const auto it = m_icons.constFind(key);
    if (it != m_icons.cend())
        return *it;
    const QIcon loaded = load(bundleID, path);
    m_icons.insert(key, loaded);
    return loaded;
}

void AppIconCache::clear()
{
    m_icons.clear();
}

QIcon AppIconCache::load(const QString& bundleID, const QString& path) const
{
    const AppIcon found = m_store.appIcon(bundleID, path);
    switch (found.kind) {
    case AppIcon::Kind::themeName:
        if (QIcon icon = usable(QIcon::fromTheme(found.value)); !icon.isNull())
            return icon;
        break;
    case AppIcon::Kind::filePath:
        if (QIcon icon = usable(QIcon(found.value)); !icon.isNull())
            return icon;
        break;
    case AppIcon::Kind::generic:
        break;
    }
    return usable(QIcon::fromTheme(u"application-x-executable"_s));
}

void AppIconCache::paint(QPainter& painter, const QRectF& rect, const QIcon& icon)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = DialogStyle::roundedRect(rect, rect.width() / 4);
    if (icon.isNull()) {
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, QuilbyTheme::rgb(120, 124, 134));
        fill.setColorAt(1, QuilbyTheme::rgb(78, 81, 90));
        painter.fillPath(shape, fill);
        paintSymbolGlyph(
            painter, rect.adjusted(rect.width() * 0.2, rect.height() * 0.2, -rect.width() * 0.2, -rect.height() * 0.2),
            SymbolGlyph::appGrid, QuilbyTheme::white(0.9));
    } else {
        painter.setClipPath(shape, Qt::IntersectClip);
        icon.paint(&painter, rect.toAlignedRect());
    }
    painter.restore();
}
