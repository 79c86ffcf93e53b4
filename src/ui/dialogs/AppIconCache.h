#pragma once

#include <QHash>
#include <QIcon>

class FocusSessionStore;
class QPainter;

// Application icons as the store finds them, turned into pictures once and kept: a
// theme icon, an image file, or the desktop's generic application icon. Where even that
// is missing, a drawn placeholder stands in, so an application never shows as a gap.
class AppIconCache final
{
public:
    explicit AppIconCache(const FocusSessionStore& store);

    // Null when neither the application nor the desktop has a usable icon.
    [[nodiscard]] QIcon icon(const QString& bundleID, const QString& path = {});
    // Forgets every icon, for when the installed applications changed.
    void clear();

    // Paints icon into rect with rounded corners, or the placeholder when it is null.
    static void paint(QPainter& painter, const QRectF& rect, const QIcon& icon);

private:
    [[nodiscard]] QIcon load(const QString& bundleID, const QString& path) const;

    const FocusSessionStore& m_store;
    QHash<QString, QIcon> m_icons;
};
