/*
 * Draws one row for an AI backend and animates it between unchosen and chosen. The owner calls
 * setSelected(), which sends a spring value towards 1 or 0; the callback registered with the clock
 * in the constructor advances that value and asks for repaints, and paintEvent() blends the fill,
 * rim, tile, glyph and check mark from it. The found path arrives separately through
 * setFoundPath() and feeds both the painted status line and the accessible description. The
 * checked state inherited from the button serves the exclusive group, while m_selected and
 * m_selection decide what is drawn.
 */
#include "ui/dialogs/BackendOptionButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SymbolGlyph.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Padding, spacing, tile and check sizes feed both the size hints and paintEvent(), so the
// measured row and the drawn one change together.
constexpr qreal paddingX = 12;
constexpr qreal paddingY = 9;
constexpr qreal spacing = 12;
constexpr qreal tileSize = 30;
constexpr qreal checkSize = 16;
constexpr qreal dotSize = 6;
constexpr qreal radius = 13;

QFont nameFont()
{
    return QuilbyTheme::font(13, QFont::DemiBold);
}

QFont pathFont()
{
    return QuilbyTheme::monospacedFont(10.5);
}

QFont noteFont()
{
    return QuilbyTheme::font(11);
}

} // namespace

BackendOptionButton::BackendOptionButton(AIBackend backend, AnimationClock& clock, QWidget* parent)
    : QAbstractButton(parent), m_backend(backend), m_clock(clock)
{
    // The callback repaints when the shown value has moved and returns the time of the next
    // visible change, or nothing when none is due.
    m_clientId = m_clock.addClient([this](AnimatedValue::TimePoint now) -> std::optional<AnimatedValue::TimePoint> {
        if (m_selection.refresh(now))
            update();
        return m_selection.nextVisibleChange(now);
    });
    setText(rawValue(backend));
    setAccessibleName(rawValue(backend));
    setFocusPolicy(Qt::TabFocus);
    // One tool is chosen at a time: assistive technology hears radio buttons.
    setCheckable(true);
    // Exclusivity spans the sibling buttons under the same parent: checking one row unchecks the
    // other, and clicking the checked row cannot uncheck it.
    setAutoExclusive(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString BackendOptionButton::symbolName(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claudeCLI:
        return u"sparkle"_s;
    case AIBackend::agyCLI:
        return u"wand.and.stars"_s;
    case AIBackend::opencodeCLI:
        return u"chevron.left.forwardslash.chevron.right"_s;
    case AIBackend::localRulesOnly:
        break;
    }
    // Reached for local rules, and for a value that matches none of the cases above.
    return u"bolt.shield.fill"_s;
}

BackendOptionButton::~BackendOptionButton()
{
    // The clock's callback captures this, so it has to be unregistered before the members it reads
    // are gone.
    m_clock.removeClient(m_clientId);
}

void BackendOptionButton::setSelected(bool selected)
{
    // Only a choice is passed on to the checked state, because Qt unchecks the previous button of
    // an exclusive group itself. This stands before the early return, so the check is set even
    // when m_selected already agrees.
    if (selected)
        setChecked(true);
    if (selected == m_selected)
        return;
    m_selected = selected;
    const double target = selected ? 1 : 0;
    if (!isVisible() || m_clock.prefersReducedMotion())
        m_selection.snap(target);
    else
        m_selection.animate(target, AnimationCurve::spring(0.25, 0.8), m_clock.now());
    // A new target changes when the next visible change falls due, so the clock is woken to ask
    // again.
    m_clock.wake();
    update();
}

void BackendOptionButton::setFoundPath(std::optional<QString> path)
{
    m_foundPath = std::move(path);
    // Assistive technology gets the same words as the painted line, so the description is renewed
    // after the path has been stored.
    setAccessibleDescription(statusText());
    update();
}

QString BackendOptionButton::statusText() const
{
    // Local rules have no executable to look for, so a path stored for them is ignored.
    if (m_backend == AIBackend::localRulesOnly)
        return u"Zero latency, offline domain & rule engine"_s;
    return m_foundPath.value_or(u"Not found in PATH"_s);
}

QSize BackendOptionButton::sizeHint() const
{
    // The taller of the tile and the two text lines with their gap of 2 sets the height. Lines of
    // 16 and 13 make 16 + 2 + 13 = 31, which beats the tile's 30, and the padding brings the row
    // to 49. The fonts must match those used in paintEvent().
    const qreal text = QFontMetricsF(nameFont()).height() + 2 +
                       QFontMetricsF(m_backend == AIBackend::localRulesOnly ? noteFont() : pathFont()).height();
    const qreal height = std::max(tileSize, text) + 2 * paddingY;
    return {360, int(std::ceil(height))};
}

QSize BackendOptionButton::minimumSizeHint() const
{
    // 24 + 30 + 16 + 24 = 94 pixels hold the padding, tile, check mark and gaps; the texts get no
    // room of their own here, since paintEvent() elides them.
    return {int(2 * paddingX + tileSize + checkSize + 2 * spacing), sizeHint().height()};
}

bool BackendOptionButton::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void BackendOptionButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(rect());
    const double chosen = selection();
    // Linear blend from the unchosen to the chosen value: halfway, the fill's 0.03 and 0.11 give
    // 0.07.
    const auto between = [chosen](qreal off, qreal on) { return off + (on - off) * chosen; };
    painter.fillPath(KitStyle::roundedRect(area, radius), white(between(0.03, 0.11)));
    KitStyle::strokeInside(painter, area, radius, white(between(0.09, 0.36)), 1);
    if (isDown())
        painter.fillPath(KitStyle::roundedRect(area, radius), QColor(0, 0, 0, 30));

    const QRectF inner = area.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QRectF tile(inner.left(), inner.center().y() - tileSize / 2, tileSize, tileSize);
    painter.fillPath(KitStyle::roundedRect(tile, 8), white(between(0.07, 1)));
    const QColor unchosenGlyph = QuilbyTheme::labelSecondary();
    // The tile behind the glyph grows to full white, so the glyph moves towards opaque black to
    // stay readable on it. Alpha is blended along with the three colour channels.
    const QColor glyph =
        QColor::fromRgbF(float(between(unchosenGlyph.redF(), 0)), float(between(unchosenGlyph.greenF(), 0)),
                         float(between(unchosenGlyph.blueF(), 0)), float(between(unchosenGlyph.alphaF(), 1)));
    paintNamedSymbol(painter, tile.adjusted(8, 8, -8, -8), symbolName(m_backend), glyph, 1.15);

    // The empty circle gives way to the check mark.
    const QRectF check(inner.right() - checkSize, inner.center().y() - checkSize / 2, checkSize, checkSize);
    // Both marks share one rectangle, with opacities that add up to 1. The restore() afterwards
    // brings back full opacity for the texts.
    painter.save();
    painter.setOpacity(1 - chosen);
    paintSymbolGlyph(painter, check, SymbolGlyph::circle, QuilbyTheme::labelSecondary(0.45));
    painter.setOpacity(chosen);
    paintSymbolGlyph(painter, check, SymbolGlyph::checkmarkCircleFill, Qt::white);
    painter.restore();

    const qreal left = tile.right() + spacing;
    const qreal right = check.left() - spacing;
    const QFontMetricsF name(nameFont());
    const bool local = m_backend == AIBackend::localRulesOnly;
    const QFontMetricsF status(local ? noteFont() : pathFont());
    // Both lines and their gap are centred as one block. drawText() takes a baseline, hence the
    // ascent added to the top of each line.
    const qreal top = inner.center().y() - (name.height() + 2 + status.height()) / 2;
    painter.setFont(nameFont());
    painter.setPen(white(0.95));
    painter.drawText(QPointF(left, top + name.ascent()), name.elidedText(text(), Qt::ElideRight, right - left));

    qreal statusLeft = left;
    const qreal statusTop = top + name.height() + 2;
    if (!local) {
        // The dot has no outline, so a pen has to be set again before the status text is drawn.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_foundPath ? QuilbyTheme::success() : QuilbyTheme::systemOrange());
        painter.drawEllipse(QRectF(left, statusTop + (status.height() - dotSize) / 2, dotSize, dotSize));
        statusLeft += dotSize + 5;
    }
    painter.setFont(local ? noteFont() : pathFont());
    painter.setPen(QuilbyTheme::labelSecondary());
    // A path is cut in the middle, which keeps its start and the file name at its end readable;
    // the sentence for local rules is cut at its end.
    painter.drawText(QPointF(statusLeft, statusTop + status.ascent()),
                     status.elidedText(statusText(), local ? Qt::ElideRight : Qt::ElideMiddle, right - statusLeft));
    if (hasFocus())
        KitStyle::strokeInside(painter, area, radius, QuilbyTheme::focusRing(), 1.5);
}
