/*
 * Lines up checkable PaintedButtons on a painted track and restyles them as the selection moves. A
 * click only emits picked(); m_selected and the raised look change in setSelected(), so the owner
 * has to answer the signal with that call. segmentLook() describes both states, and the transition
 * between them runs on the shared clock.
 */
#include "ui/kit/SegmentedSwitch.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/QuilbyTheme.h"

using QuilbyTheme::white;

namespace {

// Padding and radius are the same in both states; selection shows in the font weight, the text
// colour, the fill and the rim.
PaintedButton::Look segmentLook(bool selected)
{
    PaintedButton::Look look;
    look.font = QuilbyTheme::font(12, selected ? QFont::DemiBold : QFont::Medium);
    look.foreground = selected ? white(0.95) : QuilbyTheme::labelSecondary();
    look.padding = QMarginsF(12, 6, 12, 6);
    look.radius = 8;
    if (selected) {
        look.fill = white(0.14);
        look.rim = white(0.2);
        look.rimWidth = 0.8;
    }
    return look;
}

} // namespace

SegmentedSwitch::SegmentedSwitch(const QStringList& labels, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock)
{
    auto* row = new QHBoxLayout(this);
    // The margin leaves a strip of the track visible around the segments.
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    for (int i = 0; i < labels.size(); ++i) {
        // Segments start out unselected, in keeping with m_selected at -1.
        auto* segment = new PaintedButton(labels.at(i), segmentLook(false), this);
        // One of the segments is chosen: assistive technology hears radio buttons.
        segment->setCheckable(true);
        segment->setAutoExclusive(true);
        connect(segment, &PaintedButton::clicked, this, [this, i] { Q_EMIT picked(i); });
        row->addWidget(segment);
        m_segments << segment;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedSwitch::setSelected(int index)
{
    if (index == m_selected)
        return;
    // The segment left and the segment chosen change their colours together.
    for (const int segment : {m_selected, index}) {
        // Indexes outside the row are skipped. On the first call, from -1 to 1, only segment 1 is
        // animated.
        if (segment >= 0 && segment < m_segments.size())
            m_segments.at(segment)->transitionTo(segmentLook(segment == index), m_clock,
                                                 AnimationCurve::spring(0.25, 0.78));
    }
    m_selected = index;
    // Auto-exclusivity unchecks the previous segment. setChecked() does not emit clicked(), so
    // picked() is not sent back to the caller.
    if (index >= 0 && index < m_segments.size())
        m_segments.at(index)->setChecked(true);
}

void SegmentedSwitch::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(KitStyle::roundedRect(area, 10), white(0.06));
    KitStyle::strokeInside(painter, area, 10, white(0.12), 0.8);
}
