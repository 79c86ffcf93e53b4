#include "DynamicIslandView.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "AnimationClock.h"
#include "FocusSessionStore.h"
#include "QuilbyBodyShape.h"
#include "QuilbyColors.h"
#include "QuilbyTheme.h"
#include "QuilbyView.h"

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
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return line;
}

qreal lerp(qreal from, qreal to, double t)
{
    return from + (to - from) * t;
}

// The ultra-thin material the pill is made of, over which the state's tint is laid.
QColor materialColor()
{
    return rgb(28, 28, 30, 0.62);
}

} // namespace

DynamicIslandView::DynamicIslandView(FocusSessionStore& store, AnimationClock& clock, std::function<void()> onTap,
                                     QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_onTap(std::move(onTap)),
      m_mascot(new QuilbyView(clock, mascotSize, this)), m_expansion(store.isIslandExpanded() ? 1 : 0, 0.004),
      m_shake(0, 0.2)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_mascot->setState(store.faceState());
    m_mascot->setLookingAround(store.isLookingAround());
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
    const QColor primary = QuilbyColors::primaryText();
    Palette plain{primary, QuilbyColors::primaryText(0.1), QuilbyTheme::white(0.18), QuilbyColors::primaryText(0.12),
                  rgb(0, 0, 0, 0.18)};
    const auto tinted = [&plain](QColor text, QColor background) {
        Palette palette = plain;
        palette.tagText = text;
        background.setAlphaF(0.22f);
        palette.tagBackground = background;
        return palette;
    };
    switch (state) {
    case QuilbyState::idle:
        return plain;
    case QuilbyState::listening:
        return tinted(QuilbyColors::systemOrange(), QuilbyColors::systemOrange());
    case QuilbyState::thinking:
        return tinted(QuilbyColors::systemBlue(), QuilbyColors::systemCyan());
    case QuilbyState::happy:
        return tinted(rgb(20, 83, 45), rgb(53, 164, 92));
    case QuilbyState::mad:
        return {rgb(153, 27, 27), rgb(210, 69, 60, 0.22), rgb(254, 226, 226, 0.65), rgb(210, 69, 60, 0.55),
                rgb(210, 69, 60, 0.32)};
    case QuilbyState::speaking:
        return tinted(QuilbyColors::systemIndigo(), QuilbyColors::systemIndigo());
    }
    return plain;
}

qreal DynamicIslandView::textColumnWidthForTexts() const
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const qreal titleRow = dotSize + dotSpacing + title.horizontalAdvance(oneLine(m_store.islandTitle()));
    const qreal subtitleRow = subtitle.horizontalAdvance(oneLine(m_store.islandSubtitle()));
    return std::min(textColumnWidth, std::ceil(std::max(titleRow, subtitleRow)));
}

QString DynamicIslandView::shownTitle() const
{
    const qreal room = textColumnWidthForTexts() - dotSize - dotSpacing;
    return QFontMetricsF(titleFont()).elidedText(oneLine(m_store.islandTitle()), Qt::ElideRight, room);
}

QString DynamicIslandView::shownSubtitle() const
{
    return QFontMetricsF(subtitleFont())
        .elidedText(oneLine(m_store.islandSubtitle()), Qt::ElideRight, textColumnWidthForTexts());
}

QSizeF DynamicIslandView::tagSize() const
{
    const QFontMetricsF metrics(tagFont());
    return {std::ceil(metrics.horizontalAdvance(displayTag(m_store.faceState()).toUpper())) + 2 * tagPaddingX,
            std::ceil(metrics.height()) + 2 * tagPaddingY};
}

QSizeF DynamicIslandView::detailSize() const
{
    const qreal column = textColumnWidthForTexts();
    const qreal height = QFontMetricsF(titleFont()).height() + lineSpacing + QFontMetricsF(subtitleFont()).height();
    const QSizeF tag = tagSize();
    return {column + detailSpacing + tag.width() + detailTrailingPadding, std::max(height, tag.height())};
}

DynamicIslandView::Layout DynamicIslandView::layoutFor(double expansion, double shake) const
{
    const QSizeF detail = detailSize();
    const QSizeF collapsed(mascotSize + 2 * collapsedPadding.horizontal, mascotSize + 2 * collapsedPadding.vertical);
    const QSizeF expanded(mascotSize + rowSpacing + detail.width() + 2 * expandedPadding.horizontal,
                          std::max(mascotSize, detail.height()) + 2 * expandedPadding.vertical);
    const QSizeF size(lerp(collapsed.width(), expanded.width(), expansion),
                      lerp(collapsed.height(), expanded.height(), expansion));
    Layout layout;
    layout.content = QRectF(QPointF(0, 0), size);
    layout.content.moveCenter(QRectF(rect()).center() + QPointF(shake, 0));
    const qreal padding = lerp(collapsedPadding.horizontal, expandedPadding.horizontal, expansion);
    layout.mascot =
        QRectF(layout.content.left() + padding, layout.content.center().y() - mascotSize / 2, mascotSize, mascotSize);
    layout.detail = QRectF(layout.mascot.right() + rowSpacing, layout.content.center().y() - detail.height() / 2,
                           detail.width(), detail.height());
    return layout;
}

QRectF DynamicIslandView::contentRect() const
{
    return layoutFor(m_expansion.shown(), m_shake.shown()).content;
}

QRegion DynamicIslandView::opaqueRegion() const
{
    const Layout layout = layoutFor(m_expansion.shown(), m_shake.shown());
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
    const QPointF origin = layout.mascot.topLeft() - m_mascot->mascotRect().topLeft();
    m_mascot->move(origin.toPoint());
}

void DynamicIslandView::relayout()
{
    placeMascot();
    update();
    Q_EMIT shapeChanged();
}

void DynamicIslandView::followExpansion()
{
    const double target = m_store.isIslandExpanded() ? 1 : 0;
    if (m_mascot->reduceMotion() || !isVisible())
        m_expansion.snap(target);
    else
        m_expansion.animate(target, AnimationCurve::spring(0.38, 0.78), m_clock.now());
    m_clock.wake();
}

void DynamicIslandView::shake()
{
    struct Step
    {
        int at;
        double offset;
    };
    // Each trigger plays its own series; the last step of every series rests at 0.
    for (const Step step : {Step{0, -4}, Step{70, 4}, Step{140, -4}, Step{210, 3}, Step{280, -2}, Step{350, 0}}) {
        m_clock.after(Scheduler::Duration(step.at), this, [this, offset = step.offset] {
            m_shake.animate(offset, AnimationCurve::easeInOut(0.06), m_clock.now());
            m_clock.wake();
        });
    }
}

std::optional<DynamicIslandView::TimePoint> DynamicIslandView::tick(TimePoint now)
{
    const bool grew = m_expansion.refresh(now);
    const bool moved = m_shake.refresh(now);
    if (grew || moved)
        relayout();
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
    if (!event->rect().intersects(layout.content.toAlignedRect().adjusted(-24, -24, 24, 30)))
        return;
    const Palette colours = palette(m_store.faceState());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(expansion, 0.0, 1.0));

    QPainterPath pill;
    const qreal radius = std::min(pillRadius, layout.content.height() / 2);
    pill.addRoundedRect(layout.content, radius, radius);
    m_pillShadow.paint(painter, pill, 14, colours.shadow, QPointF(0, 6));
    painter.fillPath(pill, materialColor());
    painter.fillPath(pill, colours.tint);
    QPainterPath rim;
    rim.addRoundedRect(layout.content.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(rim, QPen(colours.border, 1));

    // The details grow from 94 % at their leading edge as they fade in.
    const double scale = 0.94 + 0.06 * std::clamp(expansion, 0.0, 1.0);
    painter.save();
    painter.translate(layout.detail.left(), layout.detail.center().y());
    painter.scale(scale, scale);
    painter.translate(-layout.detail.left(), -layout.detail.center().y());
    paintDetail(painter, layout.detail);
    painter.restore();
}

void DynamicIslandView::paintDetail(QPainter& painter, const QRectF& detail) const
{
    const QuilbyState state = m_store.faceState();
    const Palette colours = palette(state);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const qreal column = textColumnWidthForTexts();
    const qreal textHeight = titleMetrics.height() + lineSpacing + subtitleMetrics.height();
    const qreal top = detail.center().y() - textHeight / 2;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QuilbyColors::dotColor(state));
    painter.drawEllipse(QRectF(detail.left(), top + (titleMetrics.height() - dotSize) / 2, dotSize, dotSize));

    painter.setFont(titleFont());
    painter.setPen(QuilbyColors::primaryText());
    painter.drawText(QPointF(detail.left() + dotSize + dotSpacing, top + titleMetrics.ascent()), shownTitle());
    painter.setFont(subtitleFont());
    painter.setPen(QuilbyColors::secondaryText());
    painter.drawText(QPointF(detail.left(), top + titleMetrics.height() + lineSpacing + subtitleMetrics.ascent()),
                     shownSubtitle());

    const QSizeF tag = tagSize();
    const QRectF tagRect(detail.left() + column + detailSpacing, detail.center().y() - tag.height() / 2, tag.width(),
                         tag.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.tagBackground);
    painter.drawRoundedRect(tagRect, tag.height() / 2, tag.height() / 2);
    painter.setFont(tagFont());
    painter.setPen(colours.tagText);
    painter.drawText(tagRect, Qt::AlignCenter, displayTag(state).toUpper());
}

void DynamicIslandView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && contentRect().contains(event->position());
    event->setAccepted(m_pressed);
}

void DynamicIslandView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && contentRect().contains(event->position());
    m_pressed = false;
    if (tapped && m_onTap)
        m_onTap();
}
