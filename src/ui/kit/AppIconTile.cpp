/*
 * Turns an application's icon into a pixmap when the icon is set, then scales it into a clipped
 * rounded square at each paint.
 */
#include "ui/kit/AppIconTile.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "ui/kit/AppIconImage.h"

AppIconTile::AppIconTile(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void AppIconTile::setIcon(const AppIcon& icon)
{
    if (m_icon == icon && !m_pixmap.isNull())
        return;
    m_icon = icon;
    // At least two pixels per unit, so a plain screen asks for 44 by 44.
    m_pixmap = appIconPixmap(icon, side, std::max<qreal>(devicePixelRatioF(), 2));
    update();
}

void AppIconTile::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 5, 5);
    painter.setClipPath(clip);
    painter.drawPixmap(QRectF(0, 0, side, side), m_pixmap, QRectF(m_pixmap.rect()));
}
