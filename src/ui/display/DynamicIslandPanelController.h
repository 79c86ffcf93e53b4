#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QRect>

class AnimationClock;
class DynamicIslandView;
class FloatingPanel;
class FocusSessionStore;
class QWidget;
class WindowSystemHints;

// Owns the island's window: a frameless panel just below the top of the primary
// screen, above other windows and on every desktop, that never takes the keyboard focus
// and stays out of taskbars, pagers and window cycling. It is created hidden, shown once
// and then only moved and resized as the store expands and collapses the island.
class DynamicIslandPanelController final : public QObject
{
    Q_OBJECT

public:
    // The island's band: this tall, its top this far below the top of the screen's
    // available area. The window reaches beyond it where the pill's shadow needs room.
    static constexpr int height = 72;
    static constexpr int topGap = 4;

    // hints may be null: the panel then assumes no compositor and shapes itself.
    DynamicIslandPanelController(FocusSessionStore& store, AnimationClock& clock, WindowSystemHints* hints = nullptr,
                                 QObject* parent = nullptr);
    ~DynamicIslandPanelController() override;
    Q_DISABLE_COPY_MOVE(DynamicIslandPanelController)

    // Places the panel, then shows it in front without activating Quilby.
    void show();
    // Sizes and places the panel for the store's expansion, on the primary screen (or the
    // first one); with no screen at all it leaves the panel as it is.
    void reposition();

    [[nodiscard]] QWidget& panel() const;
    [[nodiscard]] DynamicIslandView& view() const { return *m_view; }

    // Where a panel of this size goes on a screen whose available area is available:
    // centred, with the island's centre in the middle of its band.
    [[nodiscard]] static QRect frameFor(const QRect& available, QSize size);
    // The frame for the store's expansion on that screen.
    [[nodiscard]] QRect frameFor(const QRect& available) const;

Q_SIGNALS:
    // The user clicked the island.
    void quilbyTapped();

private:
    std::unique_ptr<FloatingPanel> m_panel;
    DynamicIslandView* m_view;
};
