#pragma once

#include <optional>

#include <QPainterPath>
#include <QWidget>

#include "core/Scheduler.h"
#include "core/TempAppHandoffMode.h"
#include "ui/animation/AnimatedValue.h"
#include "ui/kit/SoftShadow.h"

class AnimationClock;
class FocusSessionStore;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// The yellow note pinned while a detour is allowed: which application, the reason the
// user gave, what happens to the application when they are done, and the box that
// checks the detour off. It leans a little until the pointer rests on it. The note is
// drawn as one picture, so the lean tilts every part of it; clicks are mapped back
// through the lean. Unpainted stand-ins of the reason, the handoff picker and the check
// box lie under the drawing, so the keyboard and assistive technology reach each part.
class StickyNoteView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int noteWidth = 270;
    // Transparent room around the note for its tilted corners and its shadow, which
    // spreads 14 points and falls 8 lower.
    static constexpr int sideMargin = 18;
    static constexpr int topMargin = 10;
    static constexpr int bottomMargin = 28;
    static constexpr int viewWidth = noteWidth + 2 * sideMargin;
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

    // The stand-ins the keyboard and assistive technology reach.
    [[nodiscard]] QLabel& reasonLabel() const { return *m_reasonLabel; }
    [[nodiscard]] QGroupBox& handoffPicker() const { return *m_handoffPicker; }
    [[nodiscard]] QRadioButton& handoffOption(TempAppHandoffMode mode) const;
    [[nodiscard]] QCheckBox& checkBox() const { return *m_checkBox; }
    // Whether a focus ring is drawn: only once the keyboard moved in the note.
    [[nodiscard]] bool showsFocusRing() const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void shapeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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
    void placeStandIns();
    [[nodiscard]] std::optional<QRectF> focusedPart(const Layout& layout) const;
    void paintPicker(QPainter& painter, const Layout& layout) const;
    std::optional<TimePoint> tick(TimePoint now);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    int m_clientId;
    bool m_isHovered = false;
    bool m_isChecked = false;
    AnimatedValue m_tilt;
    Target m_pressed = Target::none;
    SoftShadow m_shadow;
    QLabel* m_reasonLabel;
    QGroupBox* m_handoffPicker;
    QRadioButton* m_quitOption;
    QRadioButton* m_hideOption;
    QCheckBox* m_checkBox;
    bool m_keyboardNavigating = false;
};
