#pragma once

#include <functional>
#include <optional>

#include <QPainterPath>
#include <QPoint>
#include <QRegion>
#include <QWidget>

class WindowSystemHints;

// A borderless window that floats above the others on every desktop and out of the
// taskbar, around one content view that sizes it. It draws nothing itself: the content
// paints its own surface, and where no compositor blends translucent windows the panel is
// cut to that surface's shape. Dragging any part of the content that does not take clicks
// moves a panel that can take the keyboard.
class FloatingPanel final : public QWidget
{
    Q_OBJECT

public:
    enum class Focus {
        // Brought to the front with the keyboard focus, for typing.
        takesFocus,
        // Shown without taking the focus from the user's application; it takes the
        // keyboard only when the user turns to it (a click, the window switcher).
        focusOnRequest,
        // Never takes the keyboard, not even from a click, and stays where it is placed:
        // the island. Window managers are told it is a dock.
        never,
    };
    // The content's visible outline, in panel coordinates.
    using ShapeProvider = std::function<QRegion()>;
    // Where the panel's top-left corner goes, given a screen's available area and its size.
    using Placement = std::function<QPoint(const QRect& available, QSize size)>;

    FloatingPanel(Focus focus, WindowSystemHints* hints, const QString& name);
    ~FloatingPanel() override;
    Q_DISABLE_COPY_MOVE(FloatingPanel)

    // Takes ownership of content, whose size hint is the panel's size.
    void setContent(QWidget* content, ShapeProvider shape);
    // Sized to the content as it is now and placed on the primary screen (left where it
    // was, with no screen at all), shown or not.
    void place(const Placement& place);
    // Shown: placed and put in front. Hidden: put away.
    void setShown(bool shown, const Placement& place);
    // Follows a change of the content's outline.
    void updateShape();

    // The available area of the primary screen (or the first screen), if there is one.
    [[nodiscard]] static std::optional<QRect> availableArea();
    // Centred, its top edge gap below the area's top.
    [[nodiscard]] static Placement centredBelowTop(int gap);
    // The region a painter path fills, for a shape provider.
    [[nodiscard]] static QRegion regionOf(const QPainterPath& outline);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Focus m_focus;
    WindowSystemHints* m_hints;
    ShapeProvider m_shape;
    bool m_pinned = false;
    // Drawn by the desktop itself (see WindowSystemHints::hostFloatingWindow), and where
    // it was last placed.
    bool m_hosted = false;
    Placement m_placement;
    // Where a drag that the window manager does not perform started.
    std::optional<QPoint> m_dragOffset;
};
