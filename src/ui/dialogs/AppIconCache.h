#pragma once

#include <QHash>
#include <QPixmap>

class FocusSessionStore;
class QPainter;

// Application icons as the store finds them, turned into pictures once per size and kept.
// Where neither the application nor the desktop has an icon, a placeholder tile stands
// in, so an application never shows as a gap.
class AppIconCache final
{
public:
    explicit AppIconCache(const FocusSessionStore& store);

    // Paints the icon of the application into rect, with rounded corners.
    void paint(QPainter& painter, const QRectF& rect, const QString& bundleID, const QString& path = {});
    // Forgets every icon, for when the installed applications changed.
    void clear();

private:
    const FocusSessionStore& m_store;
    QHash<QString, QPixmap> m_pixmaps;
};
