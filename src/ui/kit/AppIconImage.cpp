#include "ui/kit/AppIconImage.h"

#include <algorithm>

#include <QIcon>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The generic application icon, drawn when the desktop's icon theme has none: a window
// with its title bar on a rounded tile, so an application that is not installed still
// reads as an application rather than an empty slot.
QPixmap genericApplication(int side, qreal pixelRatio)
{
    QPixmap pixmap(QSize(side, side) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, side, side);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(134, 142, 160));
    fill.setColorAt(1, QColor(92, 99, 116));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, side * 0.22, side * 0.22);

    const QRectF window(side * 0.2, side * 0.24, side * 0.6, side * 0.52);
    const qreal corner = side * 0.06;
    painter.setBrush(QColor(246, 247, 250));
    painter.drawRoundedRect(window, corner, corner);
    painter.setBrush(QColor(64, 70, 84));
    painter.drawRect(
        QRectF(window.left(), window.top() + window.height() * 0.26, window.width(), std::max(1.0, side * 0.035)));
    const qreal dot = std::max(1.0, side * 0.06);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QRectF(window.left() + side * 0.05 + i * dot * 1.6, window.top() + side * 0.035, dot, dot));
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
    // The desktop's own generic application icon, under the names themes give it.
    for (const QString& name : {u"application-x-executable"_s, u"application-default-icon"_s}) {
        if (!image.isNull())
            break;
        image = QIcon::fromTheme(name);
    }
    if (image.isNull())
        return genericApplication(side, pixelRatio);
    QPixmap pixmap = image.pixmap(QSize(side, side), pixelRatio);
    if (pixmap.isNull())
        return genericApplication(side, pixelRatio);
    return pixmap;
}
