#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/QuilbyState.h"
#include "ui/animation/AnimatedValue.h"
#include "ui/kit/SoftShadow.h"

class AnimationClock;
class FocusSessionStore;
class QuilbyView;

// The island's content: the mascot alone while collapsed; expanded, a translucent pill
// with a status dot, a one-line title and subtitle and the state's tag beside it. It
// follows the store, shakes when the store asks, and a click anywhere on it is a tap.
class DynamicIslandView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal mascotSize = 48;
    // The text column is at least this wide, and wider where the fonts at hand need more
    // room for the island's own titles.
    static constexpr qreal minimumTextColumnWidth = 220;
    // The island's centre, from the top of its window, collapsed or expanded.
    static constexpr qreal centreY = 40;

    // Colours of the pill, its texts and its tag for one state. Every text stands out
    // from the pill by at least 4.5:1 whatever window lies behind the translucent pill.
    struct Palette
    {
        QColor title;
        QColor subtitle;
        QColor tagText;
        QColor tagBackground;
        QColor tint;
        QColor border;
        QColor shadow;
    };

    DynamicIslandView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    ~DynamicIslandView() override;
    Q_DISABLE_COPY_MOVE(DynamicIslandView)

    [[nodiscard]] static Palette palette(QuilbyState state);

    // The island's own titles and subtitles, which name nothing from outside: each is
    // always shown in full.
    [[nodiscard]] static QStringList ownTexts();

    [[nodiscard]] QuilbyView& mascot() const { return *m_mascot; }
    // The size its window needs, collapsed or expanded: room for the content and, around
    // the pill, for its shadow. The island's centre is centreY from the top in both.
    [[nodiscard]] QSize panelSize(bool expanded) const;
    // The size for the store's expansion, which its window takes.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The padded content, the part that takes clicks: the pill when expanded.
    [[nodiscard]] QRectF contentRect() const;
    // The text column's width: the same in every state, so the pill keeps its width and
    // the mascot its place.
    [[nodiscard]] qreal textColumnWidth() const;
    // Where the title, the subtitle and the tag are drawn, expanded and at rest.
    [[nodiscard]] QRectF titleRect() const;
    [[nodiscard]] QRectF subtitleRect() const;
    [[nodiscard]] QRectF tagRect() const;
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
    // A click on the island, released where it was pressed.
    void tapped();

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
        QRectF title;
        QRectF subtitle;
        QRectF tag;
    };

    [[nodiscard]] Layout layoutFor(double expansion, double shake) const;
    [[nodiscard]] QSizeF pillSize() const;
    [[nodiscard]] qreal detailHeight() const;
    [[nodiscard]] QSizeF tagSize(QuilbyState state) const;
    [[nodiscard]] qreal widestTag() const;
    void paintDetail(QPainter& painter, const Layout& layout) const;
    void placeMascot();
    void relayout();
    void shake();
    void followExpansion();
    std::optional<TimePoint> tick(TimePoint now);

    FocusSessionStore& m_store;
    AnimationClock& m_clock;
    int m_clientId;
    QuilbyView* m_mascot;
    AnimatedValue m_expansion;
    AnimatedValue m_shake;
    SoftShadow m_pillShadow;
    bool m_pressed = false;
    // Measured once from the fonts: the widths every state shares.
    mutable qreal m_textColumnWidth = 0;
    mutable qreal m_widestTag = 0;
};
