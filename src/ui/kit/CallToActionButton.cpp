/*
 * Paints a button whose hover state drives one animated value between 0 and 1. Entering or leaving
 * gives the value a new target and wakes the shared clock. The clock's callback, tick, refreshes
 * the value, updates the glow, asks for a repaint and hands back the time of the next visible
 * change. Painting reads the same value for the scale, so glow and size move together. The clock
 * must outlive the button, which uses it until its destructor.
 */
#include "ui/kit/CallToActionButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

using QuilbyTheme::white;

namespace {

constexpr qreal radius = 13;
constexpr qreal verticalPadding = 12;
constexpr qreal glyphSize = 13;
constexpr qreal spacing = 8;
// Room for the face to grow into while hovered.
constexpr qreal growRoom = 2;
// Growth is proportional to width: a face 400 wide gains 400 * 0.004 = 1.6 on each side, within
// growRoom. Raising this scale means raising the room too.
constexpr qreal hoveredScale = 1.008;

QFont labelFont()
{
    return QuilbyTheme::font(14, QFont::DemiBold);
}

} // namespace

CallToActionButton::CallToActionButton(AnimationClock& clock, QWidget* parent)
    : QAbstractButton(parent), m_clock(clock), m_hover(0, 0.02), m_glow(new QGraphicsDropShadowEffect(this))
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_glow->setOffset(0, 4);
    setGraphicsEffect(m_glow);
    applyGlow();
    m_clientId = m_clock.addClient([this](AnimatedValue::TimePoint now) { return tick(now); });
}

CallToActionButton::~CallToActionButton()
{
    // The callback captures this, so it has to be unregistered before the button goes.
    m_clock.removeClient(m_clientId);
}

void CallToActionButton::setContent(SymbolGlyph glyph, const QString& text)
{
    m_glyph = glyph;
    setText(text);
    // "&" is an ampersand here, not a keyboard mnemonic.
    setShortcut(QKeySequence());
    setAccessibleName(text);
    // The label's width is part of sizeHint, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize CallToActionButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // The label is painted centred, so the 48 ends up as about 24 on each side of it.
    const qreal width = glyphSize + spacing + metrics.horizontalAdvance(text()) + 48;
    return {int(std::ceil(width + 2 * growRoom)),
            int(std::ceil(metrics.height() + 2 * verticalPadding + 2 * growRoom))};
}

QSize CallToActionButton::minimumSizeHint() const
{
    return sizeHint();
}

void CallToActionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void CallToActionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void CallToActionButton::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    if (m_clock.prefersReducedMotion())
        m_hover.snap(hovered ? 1 : 0);
    else
        m_hover.animate(hovered ? 1 : 0, AnimationCurve::spring(0.24, 0.75), m_clock.now());
    // Needed after a snap as well: once the button is built, the glow is recomputed only from
    // tick.
    m_clock.wake();
}

void CallToActionButton::applyGlow()
{
    // A spring can run past its target. Clamping keeps the blur radius between 16 at rest and 28
    // at full hover.
    const qreal hover = std::clamp(m_hover.shown(), 0.0, 1.0);
    m_glow->setColor(white(0.1 + 0.12 * hover));
    // The blur is about twice the shadow's radius.
    m_glow->setBlurRadius(2 * (8 + 6 * hover));
}

std::optional<AnimatedValue::TimePoint> CallToActionButton::tick(AnimatedValue::TimePoint now)
{
    if (m_hover.refresh(now)) {
        applyGlow();
        update();
    }
    return m_hover.nextVisibleChange(now);
}

void CallToActionButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const qreal scale = 1 + (hoveredScale - 1) * m_hover.shown();
    // Moving the origin to the centre and back makes the face grow evenly on all sides.
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());
    const QRectF face = area.adjusted(growRoom, growRoom, -growRoom, -growRoom);

    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, white(0.96));
    fill.setColorAt(1, QColor::fromRgbF(0.86f, 0.86f, 0.86f));
    painter.fillPath(KitStyle::roundedRect(face, radius), fill);
    KitStyle::strokeInside(painter, face, radius, white(0.65), 1);
    if (isDown())
        painter.fillPath(KitStyle::roundedRect(face, radius), QColor(0, 0, 0, 30));

    const QFontMetricsF metrics(labelFont());
    const qreal labelWidth = glyphSize + spacing + metrics.horizontalAdvance(text());
    const qreal left = face.center().x() - labelWidth / 2;
    paintSymbolGlyph(painter, QRectF(left, face.center().y() - glyphSize / 2, glyphSize, glyphSize), m_glyph, Qt::black,
                     1.15);
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    // Text is drawn from its baseline: half the line height up from the centre gives the line's
    // top, and the ascent leads down to the baseline.
    painter.drawText(QPointF(left + glyphSize + spacing, face.center().y() - metrics.height() / 2 + metrics.ascent()),
                     text());
    if (hasFocus())
        KitStyle::strokeInside(painter, face, radius, QuilbyTheme::focusRing(), 2);
}
