#include "ui/display/QuilbyView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <QPainter>

#include "ui/animation/AnimationClock.h"
#include "ui/display/QuilbyBodyShape.h"
#include "ui/display/QuilbyColors.h"

using namespace Qt::StringLiterals;

namespace {

using Curve = AnimationCurve;

// How far, in points, an outline must move before a new picture is worth drawing. The
// idle loops (breathing, blinking, glancing) run all day, so they draw a new picture
// only for a clearly visible step, at most 30 times a second: every picture costs a
// wake-up and a round trip to the display server.
constexpr double visibleStep = 0.2;
constexpr double idleVisibleStep = 0.5;
constexpr Scheduler::Duration idleFrameInterval{33};
// A blink shuts the eyes for this long, and the next comes this long after they open.
constexpr Scheduler::Duration blinkShut{140};
constexpr Scheduler::Duration blinkPause{4800};
// The mascot's extent from its centre, as a fraction of its size, for turning scales
// into distances on screen.
constexpr double halfExtent = 0.34;

double faceScaleFor(QuilbyState state)
{
    switch (state) {
    case QuilbyState::listening:
        return 1.14;
    case QuilbyState::speaking:
        return 1.04;
    default:
        return 1;
    }
}

QPointF gazeFor(QuilbyState state)
{
    // Thinking looks up and to the right.
    return state == QuilbyState::thinking ? QPointF(2.6, -3.6) : QPointF(0, 0);
}

void paintEyes(QPainter& painter, const QRectF& square, QuilbyView::Eyes eyes, double eyeScaleY, const QColor& color)
{
    const double u = square.width() / 100;
    const auto at = [&](double x, double y) { return QPointF(square.left() + x * u, square.top() + y * u); };
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    switch (eyes) {
    case QuilbyView::Eyes::open: {
        painter.save();
        // Blinks squash the pair about the point midway between the eyes.
        const QPointF anchor = at(51, 47);
        painter.translate(anchor);
        painter.scale(1, eyeScaleY);
        painter.translate(-anchor);
        for (const double x : {42.0, 60.0})
            painter.drawEllipse(at(x, 47), 6.2 * u, 7.4 * u);
        painter.restore();
        break;
    }
    case QuilbyView::Eyes::happy:
        for (const double x : {42.0, 60.0}) {
            const QPointF centre = at(x, 43.8);
            painter.drawPath(
                QuilbyBodyShape::happyEyeArch(QRectF(centre.x() - 7.2 * u, centre.y() - 3.8 * u, 14.4 * u, 7.6 * u)));
        }
        break;
    case QuilbyView::Eyes::mad:
        // Slanted down towards the middle.
        for (const auto& [x, angle] : {std::pair{42.0, 10.0}, std::pair{60.0, -10.0}}) {
            painter.save();
            painter.translate(at(x, 47));
            painter.rotate(angle);
            painter.drawEllipse(QPointF(0, 0), 6.4 * u, 3.6 * u);
            painter.restore();
        }
        break;
    }
}

// Where the body lies for a pose: scaled about the centre, then moved, then turned about
// the centre. Given the pixels per point, the scales snap to steps that move the outline
// by a quarter of a pixel at most, so breathing keeps returning to the same few pictures.
QTransform bodyTransform(const QRectF& square, const QuilbyView::Pose& pose, double pixelsPerPoint)
{
    double scaleX = pose.scaleX;
    double scaleY = pose.scaleY;
    if (pixelsPerPoint > 0) {
        const double step = 0.25 / (halfExtent * square.width() * pixelsPerPoint);
        scaleX = 1 + std::round((scaleX - 1) / step) * step;
        scaleY = 1 + std::round((scaleY - 1) / step) * step;
    }
    const double u = square.width() / 100;
    const QPointF centre = square.center();
    QTransform body;
    body.translate(centre.x(), centre.y());
    body.rotate(pose.rotation);
    body.translate(-centre.x(), -centre.y());
    body.translate(pose.offsetX * u, pose.offsetY * u);
    body.translate(centre.x(), centre.y());
    body.scale(scaleX, scaleY);
    body.translate(-centre.x(), -centre.y());
    return body;
}

// Where the face lies on the body: moved by its gaze, then scaled about the centre.
QTransform faceTransform(const QRectF& square, const QuilbyView::Pose& pose)
{
    const double u = square.width() / 100;
    const QPointF centre = square.center();
    QTransform face;
    face.translate(pose.faceOffsetX * u, pose.faceOffsetY * u);
    face.translate(centre.x(), centre.y());
    face.scale(pose.faceScale, pose.faceScale);
    face.translate(-centre.x(), -centre.y());
    return face;
}

// The pixels every kind of eye may cover, with a point to spare for their soft edges.
QRect faceArea(const QRectF& square, const QuilbyView::Pose& pose, const QTransform& body)
{
    const double u = square.width() / 100;
    const QRectF eyes(square.left() + 33 * u, square.top() + 38 * u, 36 * u, 18 * u);
    return (faceTransform(square, pose) * body).mapRect(eyes).adjusted(-1, -1, 1, 1).toAlignedRect();
}

} // namespace

QuilbyView::QuilbyView(AnimationClock& clock, qreal size, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_size(size),
      m_reduceMotion(clock.prefersReducedMotion()), m_values{&m_breathe,        &m_sway,           &m_speech,
                                                             &m_blink,          &m_lookX,          &m_lookY,
                                                             &m_lookScale,      &m_oneShotScaleX,  &m_oneShotScaleY,
                                                             &m_oneShotOffsetX, &m_oneShotOffsetY, &m_faceScale,
                                                             &m_gazeX,          &m_gazeY,          &m_eyeFade}
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    updateQuanta();
    updateAccessibleName();
    m_clientId = m_clock.addClient([this](TimePoint now) { return tick(now); });
}

QuilbyView::~QuilbyView()
{
    m_clock.removeClient(m_clientId);
}

int QuilbyView::marginFor(qreal size)
{
    return int(std::ceil(size * 0.14));
}

QSize QuilbyView::sizeHint() const
{
    const int edge = int(std::ceil(m_size)) + 2 * marginFor(m_size);
    return {edge, edge};
}

QRectF QuilbyView::mascotRect() const
{
    const qreal margin = marginFor(m_size);
    return {margin, margin, m_size, m_size};
}

void QuilbyView::updateQuanta()
{
    const double unit = m_size / 100;
    const double step = visibleStep;
    // The idle loops repeat all day. Where a point is one pixel, a step under a pixel
    // only shades the outlines' edges a little differently and would double their
    // pictures; a denser screen keeps the half-point steps.
    const double idleStep = std::max(idleVisibleStep, 1 / devicePixelRatioF());
    m_breathe.setQuantum(idleStep / (0.018 * halfExtent * m_size));
    m_sway.setQuantum(step / (4.8 * unit + 4 * std::numbers::pi / 180 * halfExtent * m_size));
    m_speech.setQuantum(step / (0.04 * halfExtent * m_size));
    m_blink.setQuantum(idleStep / (0.9 * 7.4 * unit));
    for (AnimatedValue* offset : {&m_lookX, &m_lookY})
        offset->setQuantum(idleStep / unit);
    m_lookScale.setQuantum(idleStep / (0.2 * m_size));
    for (AnimatedValue* idle : {&m_breathe, &m_blink, &m_lookX, &m_lookY, &m_lookScale})
        idle->setFrameInterval(idleFrameInterval);
    for (AnimatedValue* offset : {&m_oneShotOffsetX, &m_oneShotOffsetY, &m_gazeX, &m_gazeY})
        offset->setQuantum(step / unit);
    m_faceScale.setQuantum(step / (0.2 * m_size));
    for (AnimatedValue* scale : {&m_oneShotScaleX, &m_oneShotScaleY})
        scale->setQuantum(step / (halfExtent * m_size));
    m_eyeFade.setQuantum(0.05);
}

void QuilbyView::updateAccessibleName()
{
    setAccessibleName(u"Quilby focus companion, "_s + rawValue(m_state));
}

void QuilbyView::setState(QuilbyState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // The body's pictures were of the old state's colours and poses.
    m_body.clear();
    const bool moving = readMotionPreference();
    const Eyes eyes = eyesFor(state);
    if (eyes != m_eyes) {
        m_fadingEyes = m_eyes;
        m_eyes = eyes;
        m_eyeFade.snap(0);
        if (moving)
            m_eyeFade.animate(1, Curve::easeInOut(0.2), m_clock.now());
        else
            m_eyeFade.snap(1);
    }
    applyFaceTargets(moving);
    updateAccessibleName();
    update();
    restartAnimations();
}

void QuilbyView::setLookingAround(bool lookingAround)
{
    if (lookingAround == m_isLookingAround)
        return;
    m_isLookingAround = lookingAround;
    if (lookingAround && m_state == QuilbyState::idle && readMotionPreference()) {
        lookAround();
        return;
    }
    setLook(0, 0, 1);
    m_clock.wake();
}

bool QuilbyView::readMotionPreference()
{
    m_reduceMotion = m_clock.prefersReducedMotion();
    return !m_reduceMotion && isVisible();
}

void QuilbyView::applyFaceTargets(bool animated)
{
    const double scale = faceScaleFor(m_state);
    const QPointF gaze = gazeFor(m_state);
    if (animated) {
        const TimePoint now = m_clock.now();
        const Curve spring = Curve::spring(0.3, 0.72);
        m_faceScale.animate(scale, spring, now);
        m_gazeX.animate(gaze.x(), spring, now);
        m_gazeY.animate(gaze.y(), spring, now);
    } else {
        m_faceScale.snap(scale);
        m_gazeX.snap(gaze.x());
        m_gazeY.snap(gaze.y());
    }
}

void QuilbyView::setLook(double x, double y, double scale, double seconds)
{
    // The face eases towards a new gaze unless the user asked for less motion.
    if (m_reduceMotion) {
        m_lookX.snap(x);
        m_lookY.snap(y);
        m_lookScale.snap(scale);
        return;
    }
    const TimePoint now = m_clock.now();
    const Curve ease = Curve::easeInOut(seconds);
    m_lookX.animate(x, ease, now);
    m_lookY.animate(y, ease, now);
    m_lookScale.animate(scale, ease, now);
}

void QuilbyView::resetMotion()
{
    m_nextBlink.reset();
    for (AnimatedValue* toggle : {&m_breathe, &m_sway, &m_speech, &m_blink})
        toggle->snap(0);
    for (AnimatedValue* scale : {&m_oneShotScaleX, &m_oneShotScaleY})
        scale->snap(1);
    for (AnimatedValue* offset : {&m_oneShotOffsetX, &m_oneShotOffsetY})
        offset->snap(0);
    setLook(0, 0, 1);
}

void QuilbyView::after(double seconds, quint64 token, std::function<void()> step)
{
    const auto delay = Scheduler::Duration(qint64(std::lround(seconds * 1000)));
    m_clock.after(delay, this, [this, token, step = std::move(step)] {
        if (token != m_animationToken)
            return;
        step();
        m_clock.wake();
    });
}

void QuilbyView::restartAnimations()
{
    const quint64 token = ++m_animationToken;
    const bool moving = readMotionPreference();
    resetMotion();
    if (!moving) {
        m_clock.wake();
        return;
    }
    const TimePoint now = m_clock.now();
    const auto oneShotScale = [this](double x, double y, const Curve& curve) {
        const TimePoint at = m_clock.now();
        m_oneShotScaleX.animate(x, curve, at);
        m_oneShotScaleY.animate(y, curve, at);
    };
    switch (m_state) {
    case QuilbyState::idle:
        m_breathe.repeatForever(1, Curve::easeInOut(1.8), now);
        startBlinking();
        if (m_isLookingAround)
            lookAround();
        break;
    case QuilbyState::listening:
        oneShotScale(1.05, 1.05, Curve::spring(0.36, 0.6));
        after(0.38, token, [=] { oneShotScale(1, 1, Curve::easeOut(0.45)); });
        break;
    case QuilbyState::thinking:
        m_sway.repeatForever(1, Curve::easeInOut(1.6), now);
        break;
    case QuilbyState::happy: {
        const auto hop = [this, oneShotScale](double offsetY, double x, double y, const Curve& curve) {
            m_oneShotOffsetY.animate(offsetY, curve, m_clock.now());
            oneShotScale(x, y, curve);
        };
        hop(-7, 0.96, 1.05, Curve::easeOut(0.24));
        after(0.24, token, [=] { hop(0, 1.06, 0.94, Curve::easeInOut(0.22)); });
        after(0.46, token, [=] { hop(0, 1, 1, Curve::spring(0.32, 0.65)); });
        break;
    }
    case QuilbyState::mad: {
        oneShotScale(1.13, 0.86, Curve::easeOut(0.11));
        struct Step
        {
            double at, offsetX, scaleX, scaleY;
        };
        for (const Step step : {Step{0.12, -3, 0.97, 1.03}, Step{0.22, 3, 0.97, 1.03}, Step{0.32, -2, 1, 1},
                                Step{0.42, 2, 1, 1}, Step{0.52, 0, 1, 1}}) {
            after(step.at, token, [=, this] {
                const Curve ease = Curve::easeInOut(0.09);
                m_oneShotOffsetX.animate(step.offsetX, ease, m_clock.now());
                oneShotScale(step.scaleX, step.scaleY, ease);
            });
        }
        break;
    }
    case QuilbyState::speaking:
        m_speech.repeatForever(1, Curve::easeInOut(0.45), now);
        break;
    }
    m_clock.wake();
}

void QuilbyView::startBlinking()
{
    // Shut over 0.12 s, open again 0.14 s after shutting, and again 4.8 s after opening:
    // one cycle, so the clock wakes for the blinks' pictures and nothing else.
    const TimePoint first = m_clock.now() + blinkPause;
    m_blink.cycle({{Duration(0), 1, Curve::easeInOut(0.12)}, {blinkShut, 0, Curve::easeInOut(0.12)}},
                  blinkShut + blinkPause, first);
    m_nextBlink = first;
}

void QuilbyView::lookAround()
{
    // Four glances every four seconds, each eased over 0.55 s: one cycle per axis of the
    // gaze, so the clock wakes for the glances' pictures and nothing else.
    struct Glance
    {
        Duration at;
        double x, y, scale;
    };
    constexpr std::array glances{Glance{Duration(0), -4.5, -1.0, 1.03}, Glance{Duration(1100), 4.8, -1.2, 1.03},
                                 Glance{Duration(2400), 0, 1.5, 1}, Glance{Duration(3200), 0, 0, 1}};
    const Curve ease = Curve::easeInOut(0.55);
    std::vector<AnimatedValue::Step> x, y, scale;
    for (const Glance& glance : glances) {
        x.push_back({glance.at, glance.x, ease});
        y.push_back({glance.at, glance.y, ease});
        scale.push_back({glance.at, glance.scale, ease});
    }
    const TimePoint now = m_clock.now();
    constexpr Duration cycle(4000);
    m_lookX.cycle(std::move(x), cycle, now);
    m_lookY.cycle(std::move(y), cycle, now);
    m_lookScale.cycle(std::move(scale), cycle, now);
    m_clock.wake();
}

std::optional<QuilbyView::TimePoint> QuilbyView::tick(TimePoint now)
{
    // Each blink asks the desktop again, before its first picture: less motion asked for
    // since the run began stills the mascot now.
    if (m_nextBlink && now >= *m_nextBlink) {
        while (*m_nextBlink <= now)
            *m_nextBlink += blinkShut + blinkPause;
        if (m_clock.prefersReducedMotion())
            restartAnimations();
    }
    bool changed = false;
    for (AnimatedValue* value : m_values)
        changed = value->refresh(now) || changed;
    if (m_fadingEyes && !m_eyeFade.isMovingAt(now) && m_eyeFade.shown() >= 1) {
        m_fadingEyes.reset();
        changed = true;
    }
    // One picture for every motion: breathing, blinking and glancing would otherwise each
    // wake the clock for their own steps, a few milliseconds apart.
    if (changed) {
        for (AnimatedValue* value : m_values)
            value->catchUp(now);
        updateChangedArea();
    }
    std::optional<TimePoint> next;
    for (const AnimatedValue* value : m_values) {
        if (const auto when = value->nextVisibleChange(now))
            next = next ? std::min(*next, *when) : *when;
    }
    return next;
}

QuilbyView::Eyes QuilbyView::eyesFor(QuilbyState state)
{
    switch (state) {
    case QuilbyState::happy:
        return Eyes::happy;
    case QuilbyState::mad:
        return Eyes::mad;
    default:
        return Eyes::open;
    }
}

QuilbyView::Pose QuilbyView::restingPose(QuilbyState state)
{
    Pose pose;
    pose.eyes = eyesFor(state);
    pose.faceScale = faceScaleFor(state);
    pose.faceOffsetX = gazeFor(state).x();
    pose.faceOffsetY = gazeFor(state).y();
    if (state == QuilbyState::listening) {
        pose.offsetY = 2.6;
        pose.rotation = -3;
    } else if (state == QuilbyState::thinking) {
        pose.offsetX = -2.4;
        pose.rotation = -2;
    }
    return pose;
}

QuilbyView::Pose QuilbyView::pose() const
{
    Pose pose;
    const bool idle = m_state == QuilbyState::idle;
    const bool speaking = m_state == QuilbyState::speaking;
    const bool thinking = m_state == QuilbyState::thinking;
    const bool listening = m_state == QuilbyState::listening;
    if (!m_reduceMotion) {
        pose.scaleX = m_oneShotScaleX.shown() * (idle ? 1 + 0.018 * m_breathe.shown() : 1) *
                      (speaking ? 1 + 0.04 * m_speech.shown() : 1);
        pose.scaleY = m_oneShotScaleY.shown() * (idle ? 1 - 0.018 * m_breathe.shown() : 1) *
                      (speaking ? 1 + 0.04 * m_speech.shown() : 1);
        pose.offsetX = m_oneShotOffsetX.shown() + (thinking ? -2.4 + 4.8 * m_sway.shown() : 0);
        pose.offsetY = m_oneShotOffsetY.shown() + (listening ? 2.6 : 0);
        pose.rotation = listening ? -3 : thinking ? -2 + 4 * m_sway.shown() : 0;
    }
    pose.faceScale = m_faceScale.shown() * m_lookScale.shown();
    pose.faceOffsetX = m_lookX.shown() + m_gazeX.shown();
    pose.faceOffsetY = m_lookY.shown() + m_gazeY.shown();
    pose.eyeScaleY = idle ? 1 - 0.9 * m_blink.shown() : 1;
    pose.eyes = m_eyes;
    pose.fadingEyes = m_fadingEyes;
    pose.eyeFade = m_fadingEyes ? std::clamp(m_eyeFade.shown(), 0.0, 1.0) : 1;
    return pose;
}

void QuilbyView::paintMascot(QPainter& painter, const QRectF& square, QuilbyState state, const Pose& pose,
                             MascotBodyCache* cache)
{
    const double pixelsPerPoint = cache ? std::sqrt(std::abs(painter.deviceTransform().determinant())) : 0;
    const QTransform body = bodyTransform(square, pose, pixelsPerPoint);
    const QColor fill = QuilbyColors::bodyColor(state);
    const QColor outline = QuilbyColors::strokeColor(state);
    if (cache) {
        cache->paint(painter, square, body, fill, outline);
    } else {
        SoftShadow shadow;
        MascotBodyCache::paintDirectly(painter, square, body, fill, outline, shadow);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setWorldTransform(faceTransform(square, pose) * body, true);
    const QColor eyes = QuilbyColors::eyeColor(state);
    if (pose.fadingEyes && pose.eyeFade < 1) {
        const qreal opacity = painter.opacity();
        painter.setOpacity(opacity * (1 - pose.eyeFade));
        paintEyes(painter, square, *pose.fadingEyes, 1, eyes);
        painter.setOpacity(opacity * pose.eyeFade);
    }
    paintEyes(painter, square, pose.eyes, pose.eyes == Eyes::open ? pose.eyeScaleY : 1, eyes);
    painter.restore();
}

void QuilbyView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRectF square = mascotRect();
    const Pose shown = pose();
    paintMascot(painter, square, m_state, shown, &m_body);
    m_paintedBody = bodyTransform(square, shown, devicePixelRatioF());
    m_paintedFace = faceArea(square, shown, *m_paintedBody);
}

void QuilbyView::updateChangedArea()
{
    const QRectF square = mascotRect();
    const Pose shown = pose();
    const QTransform body = bodyTransform(square, shown, devicePixelRatioF());
    // Blinks and glances move only the eyes: the body's picture stays, and only the face
    // is drawn again, where it was and where it goes.
    const QRegion area =
        m_paintedBody == body ? QRegion(m_paintedFace | faceArea(square, shown, body)) : QRegion(rect());
    // A frame of the clock's own is drawn at once: asking for it later would wake the event
    // loop a second time.
    if (m_clock.isDrawingFrame())
        repaint(area);
    else
        update(area);
}

void QuilbyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen it shows on sets how fine a step is worth a picture.
    updateQuanta();
    restartAnimations();
}

void QuilbyView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_body.clear();
    m_paintedBody.reset();
    // Off screen nothing moves: the fresh token silences every pending step.
    ++m_animationToken;
    resetMotion();
    for (AnimatedValue* look : {&m_lookX, &m_lookY, &m_lookScale})
        look->snap(look == &m_lookScale ? 1 : 0);
    m_clock.wake();
}
