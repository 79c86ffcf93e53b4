#pragma once

#include <memory>

#include <QObject>

class AnimationClock;
class FloatingPanel;
class FocusSessionStore;
class SessionRecapView;
class WindowSystemHints;

// Owns the floating panel of a finished sprint's recap. The shell shows and hides it on
// the store's signal; shown, it sits centred just below the top of the screen, in front.
class SessionRecapPanelController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int gapBelowTop = 110;

    // hints may be null: the panel then assumes no compositor and shapes itself.
    SessionRecapPanelController(FocusSessionStore& store, AnimationClock& clock, WindowSystemHints* hints = nullptr,
                                QObject* parent = nullptr);
    ~SessionRecapPanelController() override;
    Q_DISABLE_COPY_MOVE(SessionRecapPanelController)

    // Shown: placed again (even if the user moved it) and brought to the front with the
    // keyboard focus. Hidden: put away.
    void setVisible(bool visible);

    [[nodiscard]] FloatingPanel& panel() const { return *m_panel; }
    [[nodiscard]] SessionRecapView& view() const { return *m_view; }

private:
    std::unique_ptr<FloatingPanel> m_panel;
    SessionRecapView* m_view;
};
