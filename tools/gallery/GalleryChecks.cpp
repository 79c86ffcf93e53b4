/*
 * Moves the fixture's virtual time on in small steps until the mascots under a widget hold still,
 * judging stillness by a mascot's eyes and, unless its state loops, by its distance from the
 * resting pose.
 */
#include "GalleryChecks.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QWidget>

#include "StoreFixture.h"
#include "ui/display/QuilbyView.h"

using namespace std::chrono_literals;

namespace {

bool rests(const QuilbyView& mascot)
{
    const QuilbyView::Pose pose = mascot.pose();
    if (pose.fadingEyes || pose.eyeScaleY < 1)
        return false;
    const QuilbyState state = mascot.state();
    if (state == QuilbyState::idle || state == QuilbyState::thinking || state == QuilbyState::speaking)
        return true; // their motion loops for as long as they stay
    const QuilbyView::Pose resting = QuilbyView::restingPose(state);
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
    return near(pose.scaleX, resting.scaleX) && near(pose.scaleY, resting.scaleY) &&
           near(pose.offsetX, resting.offsetX) && near(pose.offsetY, resting.offsetY);
}

} // namespace

namespace GalleryChecks {

bool settleMotion(StoreFixture& fixture, const QWidget& root)
{
    // Past every one-shot sequence first: a hop has barely begun at its first moment.
    fixture.advance(1200ms);
    QCoreApplication::processEvents();
    // Up to 200 steps of 50 ms, so it gives up after 10 s more of virtual time.
    for (int step = 0; step < 200; ++step) {
        // Collected anew in each step, as processEvents may create or delete views.
        QList<const QuilbyView*> mascots;
        for (const QuilbyView* mascot : root.findChildren<QuilbyView*>())
            mascots << mascot;
        // findChildren leaves out root itself, which may be a mascot.
        if (const auto* self = qobject_cast<const QuilbyView*>(&root))
            mascots << self;
        // True for an empty list too: a widget without a mascot counts as at rest.
        if (std::all_of(mascots.cbegin(), mascots.cend(), [](const QuilbyView* mascot) { return rests(*mascot); }))
            return true;
        fixture.advance(50ms);
        QCoreApplication::processEvents();
    }
    return false;
}

} // namespace GalleryChecks
