#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "AnimatedValue.h"
#include "QuilbyState.h"
#include "SoftShadow.h"

class AnimationClock;
class FocusSessionStore;
class QuilbyView;

// The island's content: the mascot alone while collapsed; expanded, a translucent pill
// with a status dot, a one-line title and subtitle and the state's tag beside it. It
// follows the store, shakes when the store asks, and a click anywhere on it calls onTap.
class DynamicIslandView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal mascotSize = 48;
    static constexpr qreal textColumnWidth = 220;

    // Colours of the pill and its tag for one state.
    struct Palette
    {
        QColor tagText;
        QColor tagBackground;
        QColor tint;
        QColor border;
        QColor shadow;
    };

    DynamicIslandView(FocusSessionStore& store, AnimationClock& clock, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    ~DynamicIslandView() override;
    Q_DISABLE_COPY_MOVE(DynamicIslandView)

    [[nodiscard]] static Palette palette(QuilbyState state);

    [[nodiscard]] QuilbyView& mascot() const { return *m_mascot; }
    // The padded content, the part that takes clicks: the pill when expanded.
    [[nodiscard]] QRectF contentRect() const;
    // The text column's width, at most textColumnWidth.
    [[nodiscard]] qreal textColumnWidthForTexts() const;
    // The title and subtitle as drawn: one line each, cut to the text column.
    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] QString shownSubtitle() const;
    [[nodiscard]] double shakeOffset() const { return m_shake.shown(); }
    // How far the island has grown into its pill, 0 collapsed to 1 expanded.
    [[nodiscard]] double expansion() const { return m_expansion.shown(); }
    // What a window without translucency must keep: the pill and the mascot's body.
    [[nodiscard]] QRegion opaqueRegion() const;

Q_SIGNALS:
    // The content moved or changed size, so the window's shape may need to follow.
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    using TimePoint = AnimatedValue::TimePoint;

    struct Layout
    {
        QRectF content;
        QRectF mascot;
        QRectF detail;
    };

    [[nodiscard]] Layout layoutFor(double expansion, double shake) const;
    [[nodiscard]] QSizeF detailSize() const;
    [[nodiscard]] QSizeF tagSize() const;
    void paintDetail(QPainter& painter, const QRectF& detail) const;
    void placeMascot();
    void relayout();
    void shake();
    void followExpansion();
    std::optional<TimePoint> tick(TimePoint now);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    std::function<void()> m_onTap;
    int m_clientId;
    QuilbyView* m_mascot;
    AnimatedValue m_expansion;
    AnimatedValue m_shake;
    SoftShadow m_pillShadow;
    bool m_pressed = false;
};
