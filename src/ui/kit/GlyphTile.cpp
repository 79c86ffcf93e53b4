/*
 * Paints a named symbol centred on an optional rounded fill. The edge is fixed at construction, so
 * a new symbol or look needs only a repaint.
 */
#include "ui/kit/GlyphTile.h"

#include <QPainter>

#include "ui/kit/KitStyle.h"
#include "ui/kit/SymbolGlyph.h"

GlyphTile::GlyphTile(const QString& symbol, int edge, Look look, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_look(look)
{
    setFixedSize(edge, edge);
    // Mouse events go to the widget beneath, so a tile placed on a control does not take its
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphTile::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void GlyphTile::setLook(const Look& look)
{
    m_look = look;
    update();
}

void GlyphTile::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (m_look.fill.alpha() > 0)
        painter.fillPath(KitStyle::roundedRect(area, m_look.radius), m_look.fill);
    QRectF glyph(0, 0, m_look.glyphSize, m_look.glyphSize);
    glyph.moveCenter(area.center());
    paintNamedSymbol(painter, glyph, m_symbol, m_look.glyphColor, m_look.glyphWeight);
}
