/*
 * Turns an application's icon description into a pixmap of the wanted size, falling back from the
 * named icon to the desktop's generic one and then to a drawn tile.
 */
#include "AppIconImage.h"

#include <QIcon>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Drawn when the desktop has no generic icon either: a plain rounded tile.
QPixmap placeholder(int side, qreal pixelRatio)
{
    // The pixmap holds real pixels, 48 by 48 for side 32 at ratio 1.5, while the drawing below
    // still counts from 0 to 32.
    QPixmap pixmap(QSize(side, side) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(120, 124, 132));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
    painter.setBrush(QColor(200, 204, 212));
    painter.drawRoundedRect(QRectF(side * 0.25, side * 0.25, side * 0.5, side * 0.5), side * 0.08, side * 0.08);
    return pixmap;
}

} // namespace

QPixmap appIconPixmap(const AppIcon& icon, int side, qreal pixelRatio)
{
    QIcon image;
    switch (icon.kind) {
    case AppIcon::Kind::themeName:
        image = QIcon::fromTheme(icon.value);
        break;
    case AppIcon::Kind::filePath:
        image = QIcon(icon.value);
        break;
    case AppIcon::Kind::generic:
        break;
    }
    if (image.isNull())
        image = QIcon::fromTheme(u"application-x-executable"_s);
    if (image.isNull())
        return placeholder(side, pixelRatio);
    // An icon built from a path need not be null even if the file cannot be read; that shows only
    // in an empty pixmap here.
    QPixmap pixmap = image.pixmap(QSize(side, side), pixelRatio);
    if (pixmap.isNull())
        return placeholder(side, pixelRatio);
    return pixmap;
}
