/*
 * Paints a glyph, a title and an optional second line on a rounded background, with a hover glow
 * and a keyboard focus ring. The look is fixed at construction, while text, subtitle and glow can
 * change later. sizeHint and paintEvent each work out the same layout from glyphSide, paddings and
 * line heights, so a change to one needs its match in the other. Pointer events drive m_hovered,
 * and focus and key events drive m_showsFocusRing.
 */
#include "ui/kit/PopoverButton.h"

#include <algorithm>
#include <cmath>

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/QuilbyTheme.h"

namespace {

constexpr qreal lineSpacing = 1;

} // namespace

PopoverButton::PopoverButton(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    // The title is measured and drawn with the widget's own font, so it has to be set here.
    setFont(look.font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void PopoverButton::setText(const QString& text)
{
    QAbstractButton::setText(text);
    // Clears the shortcut the base class has just made from an "&" in the text.
    setShortcut(QKeySequence());
    if (!text.isEmpty())
        setAccessibleName(text);
}

void PopoverButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // Focus that arrives by other means, such as a window being activated, shows no ring until a
    // key is pressed.
    m_showsFocusRing = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void PopoverButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_showsFocusRing = false;
    update();
}

void PopoverButton::keyPressEvent(QKeyEvent* event)
{
    // A key on a button focused some other way shows where the keyboard is.
    if (!m_showsFocusRing) {
        m_showsFocusRing = true;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

void PopoverButton::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void PopoverButton::setGlow(const QColor& resting, const QColor& hovered)
{
    m_glowResting = resting;
    m_glowHovered = hovered;
    if (!m_glow) {
        // Made once and reused. The widget owns the effect after setGraphicsEffect, so m_glow is
        // never deleted here.
        m_glow = new QGraphicsDropShadowEffect(this);
        m_glow->setBlurRadius(10);
        m_glow->setOffset(0, 4);
        setGraphicsEffect(m_glow);
    }
    // The pointer may already be over the button, so the current hover state picks the colour.
    m_glow->setColor(m_hovered ? hovered : resting);
}

void PopoverButton::setHovered(bool hovered)
{
    m_hovered = hovered;
    // The glow changes at once, without an animation.
    if (m_glow)
        m_glow->setColor(hovered ? m_glowHovered : m_glowResting);
    update();
}

void PopoverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void PopoverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

qreal PopoverButton::glyphSide() const
{
    if (!m_look.glyph)
        return 0;
    // Rounded up to whole pixels: capitals 10 tall give 14.5, so a side of 15.
    return std::ceil(QFontMetricsF(m_look.glyphFont).capHeight() * 1.45);
}

QSize PopoverButton::sizeHint() const
{
    const QFontMetricsF title(font());
    qreal height = title.height();
    qreal width = title.horizontalAdvance(text());
    if (!m_subtitle.isEmpty()) {
        const QFontMetricsF subtitle(m_look.subtitleFont);
        height += lineSpacing + subtitle.height();
        // The wider line sets the width. Title 80, subtitle 120, glyph 15 and spacing 7 come to
        // 142 before padding.
        width = std::max(width, subtitle.horizontalAdvance(m_subtitle));
    }
    if (const qreal icon = glyphSide(); icon > 0) {
        height = std::max(height, icon);
        width += icon + (text().isEmpty() ? 0 : m_look.glyphSpacing);
    }
    return {int(std::ceil(width + 2 * m_look.paddingX)), int(std::ceil(height + 2 * m_look.paddingY))};
}

QSize PopoverButton::minimumSizeHint() const
{
    // The width leaves out the text, which paintEvent can cut down to nothing, but the height
    // keeps room for all lines.
    return {int(std::ceil(glyphSide() + 2 * m_look.paddingX)), sizeHint().height()};
}

void PopoverButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, m_look.radius, m_look.radius);
    painter.fillPath(shape, m_look.background);
    if (m_look.border.alpha() > 0 && m_look.borderWidth > 0) {
        // Half the border's width keeps the stroke inside the edge: at 0.8 the path lies 0.4 in,
        // and radius 10 becomes 9.6.
        const qreal inset = m_look.borderWidth / 2;
        QPainterPath rim;
        rim.addRoundedRect(area.adjusted(inset, inset, -inset, -inset), m_look.radius - inset, m_look.radius - inset);
        painter.strokePath(rim, QPen(m_look.border, m_look.borderWidth));
    }

    const QFontMetricsF title(font());
    const QFontMetricsF subtitle(m_look.subtitleFont);
    const qreal icon = glyphSide();
    // What is left for text: 200 wide with paddings of 12, glyph 15 and spacing 7 leaves 154. A
    // very narrow button can make this negative, hence the floor of 0 when cutting.
    const qreal room = area.width() - 2 * m_look.paddingX - (icon > 0 ? icon + m_look.glyphSpacing : 0);
    const QString shownTitle = title.elidedText(text(), Qt::ElideRight, std::max<qreal>(room, 0));
    const QString shownSubtitle = subtitle.elidedText(m_subtitle, Qt::ElideRight, std::max<qreal>(room, 0));
    qreal textWidth = title.horizontalAdvance(shownTitle);
    qreal textHeight = title.height();
    if (!m_subtitle.isEmpty()) {
        textWidth = std::max(textWidth, subtitle.horizontalAdvance(shownSubtitle));
        textHeight += lineSpacing + subtitle.height();
    }
    // Measured from the cut texts, so what is centred is what is drawn.
    const qreal contentWidth = (icon > 0 ? icon + (text().isEmpty() ? 0 : m_look.glyphSpacing) : 0) + textWidth;
    qreal x = m_look.leading ? area.left() + m_look.paddingX : area.center().x() - contentWidth / 2;
    if (icon > 0) {
        paintSymbolGlyph(painter, QRectF(x, area.center().y() - icon / 2, icon, icon), *m_look.glyph,
                         m_look.glyphColor);
        x += icon + m_look.glyphSpacing;
    }
    const qreal top = area.center().y() - textHeight / 2;
    painter.setFont(font());
    painter.setPen(m_look.textColor);
    painter.drawText(QPointF(x, top + title.ascent()), shownTitle);
    if (!m_subtitle.isEmpty()) {
        painter.setFont(m_look.subtitleFont);
        painter.setPen(m_look.subtitleColor);
        // The second line's baseline lies below the full title height and the gap, by the
        // subtitle's own ascent.
        painter.drawText(QPointF(x, top + title.height() + lineSpacing + subtitle.ascent()), shownSubtitle);
    }
    if (showsFocusRing()) {
        // Accent blue with a white line inside it: one of the two stands out from any
        // button, the white one, the green one and the dark ones.
        painter.setOpacity(1);
        // drawRoundedRect also fills with the current brush, which would cover the face just
        // painted.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QuilbyTheme::focusRing(), 2));
        // The blue line, 2 wide and centred 1 in, covers 0 to 2; the white one, 1 wide and centred
        // 2.5 in, covers 2 to 3, so they meet without overlapping. Each radius shrinks by its
        // inset: 10 gives 9 and 7.5.
        const qreal outer = std::max<qreal>(m_look.radius - 1, 0);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), outer, outer);
        painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
        const qreal inner = std::max<qreal>(m_look.radius - 2.5, 0);
        painter.drawRoundedRect(area.adjusted(2.5, 2.5, -2.5, -2.5), inner, inner);
    }
}
