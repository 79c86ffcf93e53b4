/*
 * Draws the island and moves it between its collapsed and expanded forms. Store signals set the
 * targets of two animated values, expansion and shake; the clock's tick refreshes them and, when
 * either has moved, relayout places the mascot, asks for a repaint and announces the new shape.
 * Geometry comes from layoutFor, which painting, hit testing, the window's region and the mascot's
 * position share, so they agree with each other. Text and tag widths are measured from the fonts
 * on first use and then kept.
 */
#include "ui/display/DynamicIslandView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/FocusSessionStore.h"
#include "ui/animation/AnimationClock.h"
#include "ui/display/QuilbyBodyShape.h"
#include "ui/display/QuilbyColors.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/QuilbyTheme.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::rgb;

namespace {

constexpr qreal rowSpacing = 12;
constexpr qreal detailSpacing = 10;
constexpr qreal detailTrailingPadding = 6;
constexpr qreal dotSize = 7;
constexpr qreal dotSpacing = 6;
constexpr qreal lineSpacing = 2;
constexpr qreal tagPaddingX = 7;
constexpr qreal tagPaddingY = 3;
constexpr qreal pillRadius = 28;
// The collapsed content is 48 + 2 * 6 = 60 wide, so 12 stay free on each side, enough for the
// shake's 4.
constexpr int collapsedPanelWidth = 84;
constexpr qreal shadowBlur = 14;
constexpr QPointF shadowOffset(0, 6);
// Room beside the pill for its shadow's blur.
constexpr int shadowRoom = 16;

struct Padding
{
    qreal horizontal;
    qreal vertical;
};
constexpr Padding collapsedPadding{6, 4};
constexpr Padding expandedPadding{14, 8};

QFont titleFont()
{
    return QuilbyTheme::font(12, QFont::Bold);
}

QFont subtitleFont()
{
    return QuilbyTheme::font(11);
}

QFont tagFont()
{
    return QuilbyTheme::font(9.5, QFont::Bold);
}

// Outside text reaches the island (a goal, an application's name): it always takes one line.
QString oneLine(const QString& text)
{
    // The characters are replaced one for one, so a carriage return with a line feed becomes two
    // spaces.
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return line;
}

qreal lerp(qreal from, qreal to, double t)
{
    // t is not held to 0..1: a spring that overshoots carries the result a little past the end
    // value.
    return from + (to - from) * t;
}

// The glass the pill is made of, over which the state's tint is laid: dense enough that
// its texts read the same over a white page as over a dark terminal.
QColor materialColor()
{
    return rgb(20, 20, 22, 0.9);
}

} // namespace

DynamicIslandView::DynamicIslandView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_mascot(new QuilbyView(clock, mascotSize, this)),
      m_expansion(store.isIslandExpanded() ? 1 : 0, 0.004), m_shake(0, 0.2)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_mascot->setState(store.faceState());
    m_mascot->setLookingAround(store.isLookingAround());
    // The clock calls tick with the time and gets back when the next change is due. The callback
    // holds this, so the destructor has to take the client off again.
    m_clientId = m_clock.addClient([this](TimePoint now) { return tick(now); });

    connect(&store, &FocusSessionStore::faceStateChanged, this, [this] {
        m_mascot->setState(m_store.faceState());
        relayout();
    });
    connect(&store, &FocusSessionStore::isLookingAroundChanged, this,
            [this] { m_mascot->setLookingAround(m_store.isLookingAround()); });
    connect(&store, &FocusSessionStore::isIslandExpandedChanged, this, &DynamicIslandView::followExpansion);
    // The texts set the pill's width, and with it where the mascot sits.
    connect(&store, &FocusSessionStore::islandTitleChanged, this, &DynamicIslandView::relayout);
    connect(&store, &FocusSessionStore::islandSubtitleChanged, this, &DynamicIslandView::relayout);
    connect(&store, &FocusSessionStore::islandShakeTriggerChanged, this, &DynamicIslandView::shake);
    placeMascot();
}

DynamicIslandView::~DynamicIslandView()
{
    m_clock.removeClient(m_clientId);
}

DynamicIslandView::Palette DynamicIslandView::palette(QuilbyState state)
{
    // The pill is dark glass, so the tags take light tints of their states' hues.
    const Palette plain{QuilbyTheme::labelPrimary(), rgb(235, 235, 245, 0.74),
                        QuilbyTheme::labelPrimary(), QuilbyTheme::labelPrimary(0.1),
                        QuilbyTheme::white(0.08),    QuilbyTheme::labelPrimary(0.12),
                        rgb(0, 0, 0, 0.18)};
    const auto tinted = [&plain](QColor text, QColor hue) {
        Palette palette = plain;
        palette.tagText = text;
        hue.setAlphaF(0.2f);
        palette.tagBackground = hue;
        return palette;
    };
    switch (state) {
    case QuilbyState::idle:
        return plain;
    case QuilbyState::listening:
        return tinted(rgb(255, 200, 120), QuilbyTheme::systemOrange());
    case QuilbyState::thinking:
        return tinted(rgb(150, 215, 255), QuilbyTheme::systemCyan());
    case QuilbyState::happy:
        return tinted(rgb(150, 235, 175), QuilbyTheme::success());
    case QuilbyState::mad:
        // A pale red pill, so its texts are a deep red.
        return {rgb(127, 29, 29),         rgb(127, 29, 29),         rgb(127, 29, 29),        QuilbyTheme::alert(0.16),
                rgb(254, 226, 226, 0.85), QuilbyTheme::alert(0.55), QuilbyTheme::alert(0.32)};
    case QuilbyState::speaking:
        return tinted(rgb(195, 193, 255), QuilbyTheme::systemIndigo());
    }
    // Reached only by a value that matches no case. The switch has no default, so a compiler can
    // warn when a new state is left out.
    return plain;
}

QStringList DynamicIslandView::ownTexts()
{
    // textColumnWidth measures this list, and that is what keeps these texts whole. A text from
    // the store that is not listed here and is wider than the column is cut with an ellipsis.
    return {u"Quilby is ready to lock in"_s,
            u"Quilby is listening"_s,
            u"Hold up — off-task!"_s,
            u"Doesn't match your current goal."_s,
            u"Sprint Complete!"_s,
            u"Milestone Completed!"_s,
            u"Clean handoff! Resuming focus session."_s,
            u"Back on track"_s,
            u"Checking if tab fits your goal..."_s,
            u"On-task tab verified"_s,
            u"Tab Switch Distraction Detected!"_s,
            u"Quilby is thinking..."_s,
            u"Finding your fastest next move"_s,
            u"Quilby Coaching Nudge"_s};
}

qreal DynamicIslandView::textColumnWidth() const
{
    // 0 means not measured yet; once measured, the width is at least 220.
    if (m_textColumnWidth <= 0) {
        // Any of them may be a title, with the dot before it, or a subtitle.
        const QFontMetricsF title(titleFont());
        const QFontMetricsF subtitle(subtitleFont());
        qreal widest = minimumTextColumnWidth;
        for (const QString& text : ownTexts())
            widest = std::max(
                {widest, dotSize + dotSpacing + title.horizontalAdvance(text), subtitle.horizontalAdvance(text)});
        // Rounded up, so the column does not end a fraction short of the widest text, which would
        // then be elided.
        m_textColumnWidth = std::ceil(widest);
    }
    return m_textColumnWidth;
}

QString DynamicIslandView::shownTitle() const
{
    // The dot and its gap take 7 + 6 = 13 of the column, so the smallest column of 220 leaves the
    // title 207.
    const qreal room = textColumnWidth() - dotSize - dotSpacing;
    return QFontMetricsF(titleFont()).elidedText(oneLine(m_store.islandTitle()), Qt::ElideRight, room);
}

QString DynamicIslandView::shownSubtitle() const
{
    return QFontMetricsF(subtitleFont())
        .elidedText(oneLine(m_store.islandSubtitle()), Qt::ElideRight, textColumnWidth());
}

QSizeF DynamicIslandView::tagSize(QuilbyState state) const
{
    const QFontMetricsF metrics(tagFont());
    return {std::ceil(metrics.horizontalAdvance(displayTag(state).toUpper())) + 2 * tagPaddingX,
            std::ceil(metrics.height()) + 2 * tagPaddingY};
}

qreal DynamicIslandView::widestTag() const
{
    if (m_widestTag <= 0) {
        for (const QuilbyState state : allQuilbyStates)
            m_widestTag = std::max(m_widestTag, tagSize(state).width());
    }
    return m_widestTag;
}

qreal DynamicIslandView::detailHeight() const
{
    // A tag's height comes from its font and padding alone, so any state would do here.
    const qreal text = QFontMetricsF(titleFont()).height() + lineSpacing + QFontMetricsF(subtitleFont()).height();
    return std::max(text, tagSize(QuilbyState::idle).height());
}

QSizeF DynamicIslandView::pillSize() const
{
    // The widest tag's room in every state: the pill and the mascot keep their places.
    const qreal detail = textColumnWidth() + detailSpacing + widestTag() + detailTrailingPadding;
    // With the smallest column and a widest tag of 60, detail is 220 + 10 + 60 + 6 = 296 and the
    // pill 48 + 12 + 296 + 28 = 384 wide. Its height is 48 + 16 = 64 as long as the texts and the
    // tag are no taller than the mascot.
    return {mascotSize + rowSpacing + detail + 2 * expandedPadding.horizontal,
            std::max(mascotSize, detailHeight()) + 2 * expandedPadding.vertical};
}

QSize DynamicIslandView::panelSize(bool expanded) const
{
    if (!expanded)
        return {collapsedPanelWidth, int(2 * centreY)};
    // The pill's shadow spreads its blur around it and falls a little lower.
    const QSizeF pill = pillSize();
    // For a pill of 384 by 64 this gives 384 + 32 = 416 by 40 + 32 + 14 + 6 = 92.
    return {int(std::ceil(pill.width())) + 2 * shadowRoom,
            int(std::ceil(centreY + pill.height() / 2 + shadowBlur + shadowOffset.y()))};
}

QSize DynamicIslandView::sizeHint() const
{
    return panelSize(m_store.isIslandExpanded());
}

DynamicIslandView::Layout DynamicIslandView::layoutFor(double expansion, double shake) const
{
    const QSizeF expanded = pillSize();
    const QSizeF collapsed(mascotSize + 2 * collapsedPadding.horizontal, mascotSize + 2 * collapsedPadding.vertical);
    const QSizeF size(lerp(collapsed.width(), expanded.width(), expansion),
                      lerp(collapsed.height(), expanded.height(), expansion));
    Layout layout;
    layout.content = QRectF(QPointF(0, 0), size);
    // The centre follows the widget's present width, so a resize moves everything even when
    // expansion and shake stand still.
    layout.content.moveCenter(QPointF(width() / 2.0 + shake, centreY));
    const qreal padding = lerp(collapsedPadding.horizontal, expandedPadding.horizontal, expansion);
    layout.mascot =
        QRectF(layout.content.left() + padding, layout.content.center().y() - mascotSize / 2, mascotSize, mascotSize);
    const qreal height = detailHeight();
    // Taken from the expanded size, not the interpolated one, so the texts and the tag keep their
    // widths while the pill grows and only move along with the mascot.
    const qreal detailWidth = expanded.width() - 2 * expandedPadding.horizontal - mascotSize - rowSpacing;
    layout.detail =
        QRectF(layout.mascot.right() + rowSpacing, layout.content.center().y() - height / 2, detailWidth, height);

    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const qreal textTop = layout.detail.center().y() - (title.height() + lineSpacing + subtitle.height()) / 2;
    layout.title = QRectF(layout.detail.left() + dotSize + dotSpacing, textTop,
                          textColumnWidth() - dotSize - dotSpacing, title.height());
    layout.subtitle =
        QRectF(layout.detail.left(), textTop + title.height() + lineSpacing, textColumnWidth(), subtitle.height());
    const QSizeF tag = tagSize(m_store.faceState());
    // Tags are aligned at their right edge; a tag narrower than the widest leaves the spare room
    // on its left.
    layout.tag = QRectF(layout.detail.right() - detailTrailingPadding - tag.width(),
                        layout.detail.center().y() - tag.height() / 2, tag.width(), tag.height());
    return layout;
}

QRectF DynamicIslandView::contentRect() const
{
    // Uses the values now shown, so the clickable area follows the pill while it grows or shakes.
    return layoutFor(m_expansion.shown(), m_shake.shown()).content;
}

QRectF DynamicIslandView::titleRect() const
{
    return layoutFor(1, 0).title;
}

QRectF DynamicIslandView::subtitleRect() const
{
    return layoutFor(1, 0).subtitle;
}

QRectF DynamicIslandView::tagRect() const
{
    return layoutFor(1, 0).tag;
}

QRegion DynamicIslandView::opaqueRegion() const
{
    const Layout layout = layoutFor(m_expansion.shown(), m_shake.shown());
    // toPolygon rounds the outline to whole pixels; the extra pixel on each side leaves room for
    // that.
    QRegion region(QuilbyBodyShape::body(layout.mascot.adjusted(-1, -1, 1, 1)).toFillPolygon().toPolygon());
    if (m_expansion.shown() > 0.01) {
        QPainterPath pill;
        const qreal radius = std::min(pillRadius, layout.content.height() / 2);
        pill.addRoundedRect(layout.content, radius, radius);
        region += QRegion(pill.toFillPolygon().toPolygon());
    }
    return region;
}

void DynamicIslandView::placeMascot()
{
    const Layout layout = layoutFor(m_expansion.shown(), m_shake.shown());
    // mascotRect is where the mascot sits inside its own widget. Taking its corner off puts the
    // mascot, not the widget's corner, on the layout's place: for a layout corner of (18, 16) and
    // a mascot corner of (10, 10) the widget moves to (8, 6).
    const QPointF origin = layout.mascot.topLeft() - m_mascot->mascotRect().topLeft();
    m_mascot->move(origin.toPoint());
}

void DynamicIslandView::relayout()
{
    placeMascot();
    update();
    // Sent last, with the mascot already in place, because the controller's panel updates its
    // shape on this signal.
    Q_EMIT shapeChanged();
}

void DynamicIslandView::followExpansion()
{
    const double target = m_store.isIslandExpanded() ? 1 : 0;
    if (!isVisible() || m_clock.prefersReducedMotion())
        m_expansion.snap(target);
    else
        m_expansion.animate(target, AnimationCurve::spring(0.38, 0.78), m_clock.now());
    // Woken after a snap too, since the tick is where a new value is picked up and laid out.
    m_clock.wake();
}

void DynamicIslandView::shake()
{
    if (!isVisible() || m_clock.prefersReducedMotion())
        return;
    struct Step
    {
        int at;
        double offset;
    };
    // Each trigger plays its own series; the last step of every series rests at 0.
    for (const Step step : {Step{0, -4}, Step{70, 4}, Step{140, -4}, Step{210, 3}, Step{280, -2}, Step{350, 0}}) {
        // The offset is copied because the loop's step is gone by the time the callback runs. Two
        // triggers close together interleave on the one m_shake, where the latest step to run sets
        // the target.
        m_clock.after(Scheduler::Duration(step.at), this, [this, offset = step.offset] {
            m_shake.animate(offset, AnimationCurve::easeInOut(0.06), m_clock.now());
            m_clock.wake();
        });
    }
}

std::optional<DynamicIslandView::TimePoint> DynamicIslandView::tick(TimePoint now)
{
    // Both are refreshed before the test: with the calls written inside the || below, a moving
    // expansion would skip the shake's refresh.
    const bool grew = m_expansion.refresh(now);
    const bool moved = m_shake.refresh(now);
    if (grew || moved)
        relayout();
    // The earlier of the two times is returned, and an empty result means that neither value
    // reports a change to come.
    std::optional<TimePoint> next = m_expansion.nextVisibleChange(now);
    if (const auto when = m_shake.nextVisibleChange(now))
        next = next ? std::min(*next, *when) : *when;
    return next;
}

void DynamicIslandView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DynamicIslandView::paintEvent(QPaintEvent* event)
{
    const double expansion = m_expansion.shown();
    if (expansion <= 0.001)
        return; // collapsed, nothing is drawn behind the mascot
    const Layout layout = layoutFor(expansion, m_shake.shown());
    // The margins cover the shadow: 14 of blur at the sides and 14 + 6 = 20 below, within the 24
    // and 30 allowed here.
    if (!event->rect().intersects(layout.content.toAlignedRect().adjusted(-24, -24, 24, 30)))
        return;
    const Palette colours = palette(m_store.faceState());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(expansion, 0.0, 1.0));

    QPainterPath pill;
    const qreal radius = std::min(pillRadius, layout.content.height() / 2);
    pill.addRoundedRect(layout.content, radius, radius);
    m_pillShadow.paint(painter, pill, shadowBlur, colours.shadow, shadowOffset);
    painter.fillPath(pill, materialColor());
    painter.fillPath(pill, colours.tint);
    QPainterPath rim;
    // A pen of width 1 is centred on its path, so going half a pixel inwards keeps the whole rim
    // inside the pill.
    rim.addRoundedRect(layout.content.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(rim, QPen(colours.border, 1));

    // The details grow from 94 % at their leading edge as they fade in.
    const double scale = 0.94 + 0.06 * std::clamp(expansion, 0.0, 1.0);
    painter.save();
    // Moving the fixed point to the origin and back makes the scaling leave the detail's left edge
    // and middle height in place. At expansion 0.5 the scale is 0.97 and the opacity 0.5.
    painter.translate(layout.detail.left(), layout.detail.center().y());
    painter.scale(scale, scale);
    painter.translate(-layout.detail.left(), -layout.detail.center().y());
    paintDetail(painter, layout);
    painter.restore();
}

void DynamicIslandView::paintDetail(QPainter& painter, const Layout& layout) const
{
    const QuilbyState state = m_store.faceState();
    const Palette colours = palette(state);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());

    painter.setPen(Qt::NoPen);
    painter.setBrush(QuilbyColors::dotColor(state));
    painter.drawEllipse(QRectF(layout.detail.left(), layout.title.center().y() - dotSize / 2, dotSize, dotSize));

    painter.setFont(titleFont());
    painter.setPen(colours.title);
    // drawText with a point takes the baseline, so the ascent is added to the line's top.
    painter.drawText(QPointF(layout.title.left(), layout.title.top() + titleMetrics.ascent()), shownTitle());
    painter.setFont(subtitleFont());
    painter.setPen(colours.subtitle);
    painter.drawText(QPointF(layout.subtitle.left(), layout.subtitle.top() + subtitleMetrics.ascent()),
                     shownSubtitle());

    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.tagBackground);
    const qreal radius = layout.tag.height() / 2;
    painter.drawRoundedRect(layout.tag, radius, radius);
    painter.setFont(tagFont());
    painter.setPen(colours.tagText);
    painter.drawText(layout.tag, Qt::AlignCenter, displayTag(state).toUpper());
}

void DynamicIslandView::mousePressEvent(QMouseEvent* event)
{
    // A press outside the content or with another button is left unaccepted, so Qt offers it to
    // the parent widget.
    m_pressed = event->button() == Qt::LeftButton && contentRect().contains(event->position());
    event->setAccepted(m_pressed);
}

void DynamicIslandView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before m_pressed is cleared. The local name hides the signal of the same name, which is
    // why the emit goes through this.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && contentRect().contains(event->position());
    m_pressed = false;
    if (tapped)
        Q_EMIT this->tapped();
}
