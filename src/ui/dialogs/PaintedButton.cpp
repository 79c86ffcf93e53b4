/*
 * Paints a button from a Look: a fill, a rim, an optional glyph and a line of text that may be cut
 * with an ellipsis. The size hint and the painting measure the label with the same helpers, so the
 * hinted size has room for what is drawn, and a new look needs both a new layout and a repaint.
 * The focus ring appears only when the focus arrived by Tab or Backtab.
 */
#include "PaintedButton.h"

#include <cmath>

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "DialogStyle.h"

namespace {

// A maximum width of zero or less means no limit.
QString cut(const QString& text, const PaintedButton::Look& look)
{
    if (look.maxTextWidth <= 0)
        return text;
    return QFontMetricsF(look.font).elidedText(text, Qt::ElideRight, look.maxTextWidth);
}

// Expects text that is already cut. A glyph of 9, a spacing of 5 and text 40 wide give a width of
// 54; without text the spacing is left out.
QSizeF labelSize(const PaintedButton::Look& look, const QString& shown)
{
    const QFontMetricsF metrics(look.font);
    qreal width = 0;
    qreal height = 0;
    if (!shown.isEmpty()) {
        width = metrics.horizontalAdvance(shown);
        height = metrics.height();
    }
    if (look.glyph) {
        width += look.glyphSize + (shown.isEmpty() ? 0 : look.spacing);
        height = std::max(height, look.glyphSize);
    }
    return {width, height};
}

} // namespace

PaintedButton::PaintedButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look))
{
    setText(text);
    setAccessibleName(text);
    // Tab can bring the focus here, while a click leaves it where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(m_look.stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PaintedButton::setLook(const Look& look)
{
    m_look = look;
    setSizePolicy(m_look.stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Font, padding and glyph all enter the size hint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString PaintedButton::shownText() const
{
    return cut(text(), m_look);
}

QSize PaintedButton::sizeHint() const
{
    // Rounded up so that a fraction of a pixel is not lost. A label 54 wide with 12 of padding on
    // each side gives 78.
    const QSizeF label = labelSize(m_look, shownText());
    return {int(std::ceil(label.width() + m_look.padding.left() + m_look.padding.right())),
            int(std::ceil(label.height() + m_look.padding.top() + m_look.padding.bottom()))};
}

QSize PaintedButton::minimumSizeHint() const
{
    return sizeHint();
}

void PaintedButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void PaintedButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // Focus gained in another way, such as the window becoming active again, shows no ring.
    m_showsFocusRing = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void PaintedButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_showsFocusRing = false;
    update();
}

void PaintedButton::paintFace(QPainter& painter, const QRectF& rect, const Look& look, const QString& text,
                              bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A negative radius gives fully rounded ends: a face of 80 by 28 gets a radius of 14.
    const qreal radius = look.radius < 0 ? std::min(rect.width(), rect.height()) / 2 : look.radius;
    if (look.fill.style() != Qt::NoBrush)
        painter.fillPath(DialogStyle::roundedRect(rect, radius), look.fill);
    if (look.rimWidth > 0 && look.rim.style() != Qt::NoBrush)
        DialogStyle::strokeInside(painter, rect, radius, look.rim, look.rimWidth);

    const QString shown = cut(text, look);
    const QSizeF label = labelSize(look, shown);
    const QRectF inner = rect.marginsRemoved(look.padding);
    // Centres glyph and text as one group. If the label is wider than the room inside the padding,
    // the offset turns negative and it runs over evenly on both sides.
    qreal x = inner.left() + (inner.width() - label.width()) / 2;
    const qreal centreY = inner.center().y();
    if (look.glyph) {
        paintSymbolGlyph(painter, QRectF(x, centreY - look.glyphSize / 2, look.glyphSize, look.glyphSize), *look.glyph,
                         look.foreground, look.glyphWeight);
        x += look.glyphSize + look.spacing;
    }
    if (!shown.isEmpty()) {
        const QFontMetricsF metrics(look.font);
        painter.setFont(look.font);
        painter.setPen(look.foreground);
        // The point given is the baseline: a centre of 20, a height of 16 and an ascent of 12 put
        // it at 24.
        painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), shown);
    }
    // Comes last so that the shade also covers the label.
    if (pressed)
        painter.fillPath(DialogStyle::roundedRect(rect, radius), QColor(0, 0, 0, 40));
    painter.restore();
}

void PaintedButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(m_look.disabledOpacity);
    const QRectF area(rect());
    // Takes the full text, since paintFace cuts it itself.
    paintFace(painter, area, m_look, text(), isDown());
    if (m_showsFocusRing && hasFocus()) {
        const qreal radius = m_look.radius < 0 ? std::min(area.width(), area.height()) / 2 : m_look.radius;
        DialogStyle::strokeInside(painter, area, radius, QColor(10, 132, 255, 200), 1.5);
    }
}
