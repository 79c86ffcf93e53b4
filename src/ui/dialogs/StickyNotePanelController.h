#pragma once

#include <memory>

#include <QObject>

#include "ui/kit/FloatingPanel.h"

class AnimationClock;
class FocusSessionStore;
class StickyNoteView;
class WindowSystemHints;

// Owns the small borderless panel of the sticky note. The shell shows and hides it on
// the store's signal; shown, it sits in the top-right corner of the screen, in front,
// without activating Quilby or taking the keyboard focus from the user's application.
class StickyNotePanelController final : public QObject
{
    Q_OBJECT

public:
    // From the top and right edges of the screen's available area to the note itself.
    static constexpr int noteGap = 30;

    // hints may be null: the panel then assumes no compositor and shapes itself.
    StickyNotePanelController(FocusSessionStore& store, AnimationClock& clock, WindowSystemHints* hints = nullptr,
                              QObject* parent = nullptr);
    ~StickyNotePanelController() override;
    Q_DISABLE_COPY_MOVE(StickyNotePanelController)

    // Where the note goes on a screen: the note itself noteGap from the top and right edges,
    // its window reaching further out for the shadow.
    [[nodiscard]] static FloatingPanel::Placement placement();

    // Shown: placed in the corner again (even if the user moved it) and put in front.
    // Hidden: put away.
    void setVisible(bool visible);

    [[nodiscard]] FloatingPanel& panel() const { return *m_panel; }
    [[nodiscard]] StickyNoteView& view() const { return *m_view; }

private:
    std::unique_ptr<FloatingPanel> m_panel;
    StickyNoteView* m_view;
};
