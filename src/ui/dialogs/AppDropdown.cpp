/*
 * Unfolds and folds the scrolling list of applications by animating one value, m_reveal, from 0 to
 * 1. Opening or closing sets a new target, and each clock tick refreshes the value; follow() then
 * turns it into a widget height, a content position and a repaint. The widget leaves its layout
 * only once it is closed and the value has reached 0, so folding stays visible to its end. Whoever
 * changes the rows of the list must call rowsChanged() afterwards, because the height depends on
 * them.
 */
#include "ui/dialogs/AppDropdown.h"

#include <cmath>

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppOptionList.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

namespace {

constexpr qreal radius = 14;

// The thin frosted material the dropdown floats on.
QColor materialColor()
{
    return QuilbyTheme::rgb(44, 45, 50, 0.82);
}

} // namespace

AppDropdown::AppDropdown(AppIconCache& icons, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_list(new AppOptionList(icons)), m_scroller(new QScrollArea(this)),
      m_reveal(0, 0.004)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setWidget(m_list);
    // QScrollArea::setWidget turns on background filling for the widget it receives, so this has
    // to come after that call; otherwise the list would cover the translucent material.
    m_list->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setAutoFillBackground(false);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    KitStyle::styleScrollBar(*m_scroller->verticalScrollBar());

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QuilbyTheme::rgb(0, 0, 0, 0.22));
    shadow->setBlurRadius(28);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);

    // The keyboard's row is always in view.
    connect(m_list, &AppOptionList::highlightMoved, this, [this](int row) {
        const QRect frame = m_list->rowRect(row);
        // The vertical margin is measured from the row's centre: for a row 40 high it is 26, which
        // keeps the whole row and 6 points beyond it in view.
        m_scroller->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2 + 6);
    });

    setFixedHeight(0);
    hide();
    m_clientId = m_clock.addClient([this](AnimatedValue::TimePoint now) { return tick(now); });
}

AppDropdown::~AppDropdown()
{
    // The registered callback captures this, so it must not outlive the widget.
    m_clock.removeClient(m_clientId);
}

int AppDropdown::fullHeight() const
{
    return std::min(tallest, m_list->sizeHint().height());
}

void AppDropdown::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // follow() hides the widget but never shows it, so showing has to happen here.
    if (open)
        show();
    const double target = open ? 1 : 0;
    if (!window()->isVisible() || m_clock.prefersReducedMotion())
        m_reveal.snap(target);
    else
        m_reveal.animate(target, AnimationCurve::spring(open ? 0.28 : 0.25, open ? 0.82 : 0.85), m_clock.now());
    m_clock.wake();
    // Applied at once too, so that a snapped value takes effect without waiting for a tick.
    follow();
}

void AppDropdown::rowsChanged()
{
    follow();
}

void AppDropdown::follow()
{
    // Clamped so that a value beyond the ends neither stretches the dropdown past its full height
    // nor makes the height negative.
    const double reveal = std::clamp(m_reveal.shown(), 0.0, 1.0);
    setFixedHeight(int(std::round(reveal * fullHeight())));
    if (!m_open && reveal <= 0)
        hide();
    // Called even though resizeEvent does the same: when rows change but the height stays at the
    // 210 limit, no resize arrives, yet the list itself needs its new size.
    placeContent();
    update();
}

void AppDropdown::placeContent()
{
    // The content keeps its full height and slides in from under the search row.
    const int full = fullHeight();
    // With a full height of 210 and a current height of 105, the scroller sits at -105, so its
    // lower half shows.
    m_scroller->setGeometry(0, height() - full, width(), full);
    const int listWidth = m_scroller->viewport()->width();
    m_list->resize(listWidth, m_list->sizeHint().height());
}

void AppDropdown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

std::optional<AnimatedValue::TimePoint> AppDropdown::tick(AnimatedValue::TimePoint now)
{
    if (m_reveal.refresh(now))
        follow();
    return m_reveal.nextVisibleChange(now);
}

void AppDropdown::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.setOpacity(std::clamp(m_reveal.shown(), 0.0, 1.0));
    painter.fillPath(KitStyle::roundedRect(area, radius), materialColor());
    KitStyle::strokeInside(painter, area, radius, QuilbyTheme::white(0.18), 1);
}
