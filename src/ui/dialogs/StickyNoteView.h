#pragma once

#include <QPainterPath>
#include <QWidget>

#include "AnimatedValue.h"
#include "Scheduler.h"
#include "SoftShadow.h"
#include "TempAppHandoffMode.h"

class AnimationClock;
class FocusSessionStore;

// The yellow note pinned while a detour is allowed: which application, the reason the
// user gave, what happens to the application when they are done, and the box that
// checks the detour off. It leans a little until the pointer rests on it. The note is
// drawn as one picture, so the lean tilts every part of it; clicks are mapped back
// through the lean.
class StickyNoteView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 290;
    // Transparent room around the note for its shadow and tilted corners.
    static constexpr qreal margin = 10;
    static constexpr qreal cornerRadius = 18;
    static constexpr double restingTilt = -1.2;
    // The box shows ticked this long before the pass is completed.
    static constexpr Scheduler::Duration completionDelay{120};

    StickyNoteView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    ~StickyNoteView() override;
    Q_DISABLE_COPY_MOVE(StickyNoteView)

    [[nodiscard]] bool isHovered() const { return m_isHovered; }
    [[nodiscard]] bool isChecked() const { return m_isChecked; }
    // The lean drawn now, in degrees (negative: counter-clockwise).
    [[nodiscard]] double tilt() const { return m_tilt.shown(); }
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    [[nodiscard]] QString headerText() const;
    [[nodiscard]] QString checkOffText() const;
    // Where the check box and each segment of the handoff picker are on screen, in the
    // view's coordinates, through the current lean.
    [[nodiscard]] QPointF checkBoxCentre() const;
    [[nodiscard]] QPointF segmentCentre(TempAppHandoffMode mode) const;
    // The note's outline as drawn, lean included.
    [[nodiscard]] QPainterPath surfaceShape() const;

    // Ticks the box at once and completes the pass a moment later.
    void checkOff();

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    using TimePoint = AnimatedValue::TimePoint;

    enum class Target { none, quit, hide, checkOff };

    // Rectangles in the note's own, upright coordinates.
    struct Layout
    {
        QRectF note;
        QRectF header;
        QRectF badge;
        QRectF reason;
        QRectF onDone;
        QRectF picker;
        qreal dividerY;
        QRectF checkRow;
        QRectF box;
        QRectF checkText;
    };

    [[nodiscard]] Layout layout() const;
    [[nodiscard]] QTransform tiltTransform() const;
    [[nodiscard]] Target targetAt(QPointF position) const;
    [[nodiscard]] QRectF segmentRect(const Layout& layout, TempAppHandoffMode mode) const;
    void setHovered(bool hovered);
    void contentChanged();
    void paintPicker(QPainter& painter, const Layout& layout) const;
    std::optional<TimePoint> tick(TimePoint now);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    int m_clientId;
    bool m_isHovered = false;
    bool m_isChecked = false;
    bool m_reduceMotion;
    AnimatedValue m_tilt;
    Target m_pressed = Target::none;
    SoftShadow m_shadow;
};
