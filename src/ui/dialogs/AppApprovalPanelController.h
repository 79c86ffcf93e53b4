#pragma once

#include <memory>

#include <QObject>

class AnimationClock;
class AppApprovalModalView;
class FloatingPanel;
class FocusSessionStore;
class WindowSystemHints;

// Owns the floating panel that asks for a reason before another application may come to
// the front. The shell shows and hides it on the store's signal; shown, it sits centred
// just below the top of the screen, in front, with the keyboard focus.
class AppApprovalPanelController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int gapBelowTop = 110;

    // hints may be null: the panel then assumes no compositor and shapes itself.
    AppApprovalPanelController(FocusSessionStore& store, AnimationClock& clock, WindowSystemHints* hints = nullptr,
                               QObject* parent = nullptr);
    ~AppApprovalPanelController() override;
    Q_DISABLE_COPY_MOVE(AppApprovalPanelController)

    // Shown: placed again (even if the user moved it), brought to the front and given
    // the keyboard focus. Hidden: put away.
    void setVisible(bool visible);

    [[nodiscard]] FloatingPanel& panel() const { return *m_panel; }
    [[nodiscard]] AppApprovalModalView& view() const { return *m_view; }

private:
    std::unique_ptr<FloatingPanel> m_panel;
    AppApprovalModalView* m_view;
};
