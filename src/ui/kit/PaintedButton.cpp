/*
 * Draws a button from a Look and fades between looks. setLook swaps at once, while transitionTo
 * keeps the look drawn so far in m_fromLook and runs m_transition from 0 to 1, with a clock client
 * asking for repaints. paintEvent draws shownLook, the mix of both, through the static paintFace.
 * Size hints follow m_look, the target, so the layout takes its final size at the start of a fade.
 * The clock must outlive the button, because the destructor calls it.
 */
#include "ui/kit/PaintedButton.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

namespace {

QColor colourOf(const QBrush& brush, const QColor& instead)
{
    // An absent brush counts as the other side's colour at zero alpha, so a fill fades in or out
    // by opacity alone and its hue does not shift.
    if (brush.style() == Qt::NoBrush) {
        QColor clear = instead;
        clear.setAlpha(0);
        return clear;
    }
    return brush.color();
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// A solid brush between two solid (or absent) ones; a gradient is taken as it ends.
QBrush blend(const QBrush& from, const QBrush& to, double t)
{
    // Gradients have no single colour to mix, and two absent brushes have nothing to mix, so these
    // cases switch over half way.
    if (from.gradient() || to.gradient() || (from.style() == Qt::NoBrush && to.style() == Qt::NoBrush))
        return t < 0.5 ? from : to;
    // The target is resolved first so that either absent side can borrow from the other. From no
    // brush to opaque blue, t = 0.5 gives blue at half alpha.
    const QColor target = colourOf(to, colourOf(from, Qt::white));
    return blend(colourOf(from, target), target, t);
}

QString cut(const QString& text, const PaintedButton::Look& look)
{
    if (look.maxTextWidth <= 0)
        return text;
    return QFontMetricsF(look.font).elidedText(text, Qt::ElideRight, look.maxTextWidth);
}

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
        // Spacing counts only between a glyph and a text: glyph 14, spacing 6 and text 40 make 60,
        // a glyph alone 14.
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
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(m_look.stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PaintedButton::~PaintedButton()
{
    // The clock's callback captures this, so it has to go before the button does.
    if (m_clock)
        m_clock->removeClient(m_clientId);
}

void PaintedButton::transitionTo(const Look& look, AnimationClock& clock, const AnimationCurve& curve)
{
    // The client is added once, to the first clock passed, and serves all later transitions;
    // callers should keep passing that same clock.
    if (!m_clock) {
        m_clock = &clock;
        m_clientId = clock.addClient([this](AnimatedValue::TimePoint now) -> std::optional<AnimatedValue::TimePoint> {
            if (m_transition.refresh(now))
                update();
            return m_transition.nextVisibleChange(now);
        });
    }
    if (!isVisible() || clock.prefersReducedMotion()) {
        m_transition.snap(1);
        setLook(look);
        return;
    }
    // Taken before setLook, which ends any running transition and replaces m_look. Starting from
    // what is on screen lets a fade interrupted half way turn to its new target without a jump in
    // colour.
    const Look from = shownLook();
    setLook(look);
    m_fromLook = from;
    // This must follow setLook, which snaps the transition to 1.
    m_transition.snap(0);
    m_transition.animate(1, curve, clock.now());
    clock.wake();
}

PaintedButton::Look PaintedButton::shownLook() const
{
    const double t = std::clamp(m_transition.shown(), 0.0, 1.0);
    if (t >= 1)
        return m_look;
    // What is not blended below, such as padding, radius and glyph, is the target's from the first
    // frame.
    Look look = m_look;
    look.foreground = blend(m_fromLook.foreground, m_look.foreground, t);
    look.fill = blend(m_fromLook.fill, m_look.fill, t);
    look.rim = blend(m_fromLook.rim, m_look.rim, t);
    // A rim that comes or goes keeps its width while its colour fades.
    const qreal fromWidth = m_fromLook.rim.style() == Qt::NoBrush ? m_look.rimWidth : m_fromLook.rimWidth;
    const qreal toWidth = m_look.rim.style() == Qt::NoBrush ? m_fromLook.rimWidth : m_look.rimWidth;
    // From no rim to one 2 wide, both ends are 2 and the width stays put; from 1 to 2, t = 0.5
    // gives 1.5.
    look.rimWidth = fromWidth + (toWidth - fromWidth) * t;
    look.font = t < 0.5 ? m_fromLook.font : m_look.font;
    return look;
}

void PaintedButton::setText(const QString& text)
{
    QAbstractButton::setText(text);
    // The base class turns an "&" into a shortcut when the text is set, so it is cleared
    // afterwards.
    setShortcut(QKeySequence());
    // An empty text leaves the accessible name alone, so a button with only a glyph can keep one
    // set separately.
    if (!text.isEmpty())
        setAccessibleName(text);
}

void PaintedButton::setLook(const Look& look)
{
    // Without this, a running transition would go on mixing the old m_fromLook into the new look.
    m_transition.snap(1);
    m_look = look;
    setSizePolicy(m_look.stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QString PaintedButton::shownText() const
{
    return cut(text(), m_look);
}

QSize PaintedButton::sizeHint() const
{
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
    const qreal radius = look.radius < 0 ? std::min(rect.width(), rect.height()) / 2 : look.radius;
    if (look.fill.style() != Qt::NoBrush)
        painter.fillPath(KitStyle::roundedRect(rect, radius), look.fill);
    if (look.rimWidth > 0 && look.rim.style() != Qt::NoBrush)
        KitStyle::strokeInside(painter, rect, radius, look.rim, look.rimWidth);

    const QString shown = cut(text, look);
    const QSizeF label = labelSize(look, shown);
    const QRectF inner = rect.marginsRemoved(look.padding);
    // The label, glyph included, is centred between the paddings: 60 wide in 100 starts 20 in. A
    // label that is too wide overflows equally on both sides.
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
        // drawText wants the baseline, not the top. With centre 20, height 16 and ascent 12 it
        // lies at 20 - 8 + 12 = 24.
        painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), shown);
    }
    // Drawn last, so the shade darkens glyph and text along with the fill.
    if (pressed)
        painter.fillPath(KitStyle::roundedRect(rect, radius), QColor(0, 0, 0, 40));
    painter.restore();
}

void PaintedButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(m_look.disabledOpacity);
    const QRectF area(rect());
    paintFace(painter, area, shownLook(), text(), isDown());
    if (m_showsFocusRing && hasFocus()) {
        // Uses the same radius rule as paintFace, so that the ring follows the button's edge.
        const qreal radius = m_look.radius < 0 ? std::min(area.width(), area.height()) / 2 : m_look.radius;
        KitStyle::strokeInside(painter, area, radius, QuilbyTheme::focusRing(), 1.5);
    }
}
