/*
 * Paints a glyph and title on one line and a value below them, on a rounded tile. The size hint
 * and the painting share the same fonts, padding and title height, so a change to the arrangement
 * has to be made in both. Text too long for the tile is elided when painted.
 */
#include "ui/kit/FigureTile.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

using QuilbyTheme::white;

namespace {

constexpr qreal padding = 10;
constexpr qreal lineSpacing = 3;
constexpr qreal glyphSize = 9;

QFont titleFont()
{
    return QuilbyTheme::font(8.5, QFont::Bold, 0.6);
}

QFont valueFont()
{
    return QuilbyTheme::monospacedFont(13, QFont::Bold);
}

qreal titleHeight()
{
    // The taller of glyph and title sets the row, so either can be centred in it.
    return std::max(glyphSize, QFontMetricsF(titleFont()).height());
}

} // namespace

FigureTile::FigureTile(SymbolGlyph glyph, const QString& title, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_title(title)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void FigureTile::setValue(const QString& value)
{
    m_value = value;
    setAccessibleDescription(value);
    // A repaint is enough, because the value's text plays no part in sizeHint.
    update();
}

QSize FigureTile::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    const qreal width = glyphSize + 4 + title.horizontalAdvance(m_title) + 2 * padding;
    const qreal height = titleHeight() + lineSpacing + QFontMetricsF(valueFont()).height() + 2 * padding;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize FigureTile::minimumSizeHint() const
{
    // The width covers only the padding and the glyph, 2 * 10 + 9 = 29, so a layout can squeeze
    // the tile below its title's width. The height never gives way.
    return {int(2 * padding + glyphSize), sizeHint().height()};
}

void FigureTile::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitStyle::roundedRect(area, 11), white(0.05));
    KitStyle::strokeInside(painter, area, 11, white(0.1), 0.8);

    const QRectF inner = area.adjusted(padding, padding, -padding, -padding);
    const qreal rowHeight = titleHeight();
    paintSymbolGlyph(painter, QRectF(inner.left(), inner.top() + (rowHeight - glyphSize) / 2, glyphSize, glyphSize),
                     m_glyph, white(0.45), 1.3);
    const QFontMetricsF title(titleFont());
    painter.setFont(titleFont());
    painter.setPen(white(0.45));
    const qreal titleLeft = inner.left() + glyphSize + 4;
    // The first term centres the title when the glyph is the taller; otherwise it is zero. The
    // ascent then leads from the line's top to its baseline.
    painter.drawText(QPointF(titleLeft, inner.top() + (rowHeight - title.height()) / 2 + title.ascent()),
                     title.elidedText(m_title, Qt::ElideRight, inner.right() - titleLeft));

    const QFontMetricsF value(valueFont());
    painter.setFont(valueFont());
    painter.setPen(Qt::white);
    painter.drawText(QPointF(inner.left(), inner.top() + rowHeight + lineSpacing + value.ascent()),
                     value.elidedText(m_value, Qt::ElideRight, inner.width()));
}
