#pragma once

#include <array>
#include <optional>

#include <QRect>
#include <QTransform>
#include <QWidget>

#include "core/QuilbyState.h"
#include "ui/animation/AnimatedValue.h"
#include "ui/display/MascotBodyCache.h"

class AnimationClock;

// Quilby, the mascot: a dark rounded blob with two light eyes, drawn at any square size,
// animated for each state. It breathes and blinks while idle, glances around when asked
// to look around, leans in while listening, sways while thinking, hops when happy,
// shakes when mad and pulses while speaking. Every motion runs on the animation clock
// and the widget repaints only when the picture changes.
//
// The widget is larger than the mascot by a margin on every side, so hops, shakes and
// the shadow are never cut off; mascotRect() is where the mascot's square lies.
class QuilbyView final : public QWidget
{
    Q_OBJECT

public:
    enum class Eyes { open, happy, mad };

    // Everything the picture is drawn from at one moment. Offsets are in body units
    // (hundredths of the mascot's size), the rotation in degrees, clockwise.
    struct Pose
    {
        double scaleX = 1;
        double scaleY = 1;
        double offsetX = 0;
        double offsetY = 0;
        double rotation = 0;
        double faceScale = 1;
        double faceOffsetX = 0;
        double faceOffsetY = 0;
        // The open eyes' vertical squash while blinking.
        double eyeScaleY = 1;
        Eyes eyes = Eyes::open;
        // The pair fading out after a change of eyes, and how far the new pair faded in.
        std::optional<Eyes> fadingEyes;
        double eyeFade = 1;
    };

    QuilbyView(AnimationClock& clock, qreal size, QWidget* parent = nullptr);
    ~QuilbyView() override;
    Q_DISABLE_COPY_MOVE(QuilbyView)

    void setState(QuilbyState state);
    [[nodiscard]] QuilbyState state() const { return m_state; }
    // Only honoured while idle.
    void setLookingAround(bool lookingAround);
    [[nodiscard]] bool isLookingAround() const { return m_isLookingAround; }
    // Whether the current animation run keeps still: the clock's motion preference, as read
    // when the run started.
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }

    [[nodiscard]] qreal mascotSize() const { return m_size; }
    [[nodiscard]] QRectF mascotRect() const;
    [[nodiscard]] static int marginFor(qreal size);

    // The pose the picture was last drawn from.
    [[nodiscard]] Pose pose() const;
    // The identity of the current animation run; a delayed step of an older run does nothing.
    [[nodiscard]] quint64 animationToken() const { return m_animationToken; }

    [[nodiscard]] QSize sizeHint() const override;

    // Paints the mascot into square with the given pose. With a cache the body is copied
    // from the pictures kept there where it can be, its scales rounded to a quarter pixel.
    static void paintMascot(QPainter& painter, const QRectF& square, QuilbyState state, const Pose& pose,
                            MascotBodyCache* cache = nullptr);
    [[nodiscard]] static Eyes eyesFor(QuilbyState state);
    // The pose of a mascot at rest in state: no motion, only the state's own face.
    [[nodiscard]] static Pose restingPose(QuilbyState state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using TimePoint = Scheduler::TimePoint;
    using Duration = Scheduler::Duration;

    void restartAnimations();
    // Reads the clock's motion preference for what starts now; true when it may move.
    bool readMotionPreference();
    void resetMotion();
    void startBlinking();
    void lookAround();
    // The face returns from or turns to a gaze over this many seconds.
    void setLook(double x, double y, double scale, double seconds = 0.45);
    void applyFaceTargets(bool animated);
    void after(double seconds, quint64 token, std::function<void()> step);
    std::optional<TimePoint> tick(TimePoint now);
    void updateQuanta();
    // Asks for a new picture of what the latest step changed.
    void updateChangedArea();
    void updateAccessibleName();

    AnimationClock& m_clock;
    int m_clientId;
    qreal m_size;
    QuilbyState m_state = QuilbyState::idle;
    bool m_isLookingAround = false;
    bool m_reduceMotion;
    quint64 m_animationToken = 0;
    Eyes m_eyes = Eyes::open;
    std::optional<Eyes> m_fadingEyes;
    // When the next blink begins, to ask the desktop's motion preference then.
    std::optional<TimePoint> m_nextBlink;

    AnimatedValue m_breathe;
    AnimatedValue m_sway;
    AnimatedValue m_speech;
    AnimatedValue m_blink;
    AnimatedValue m_lookX;
    AnimatedValue m_lookY;
    AnimatedValue m_lookScale{1};
    AnimatedValue m_oneShotScaleX{1};
    AnimatedValue m_oneShotScaleY{1};
    AnimatedValue m_oneShotOffsetX;
    AnimatedValue m_oneShotOffsetY;
    AnimatedValue m_faceScale{1};
    AnimatedValue m_gazeX;
    AnimatedValue m_gazeY;
    AnimatedValue m_eyeFade{1};
    std::array<AnimatedValue*, 15> m_values;

    MascotBodyCache m_body;
    // The body's place and the face's pixels in the picture last painted.
    std::optional<QTransform> m_paintedBody;
    QRect m_paintedFace;
};
