#pragma once

#include <functional>

#include <QWidget>

class AnimationClock;
class AppIconTile;
class FocusSessionStore;
class PopoverButton;
class PopoverCard;
class PopoverText;
class QuilbyView;
class SlimProgressBar;
class StatusDot;
class TodaysFocus;
class UpdateChecker;

// The control centre behind the status icon and the island: the mascot with the session
// state and clock, the focus goal, the primary and frontmost applications, the active
// pass, the session controls, the unstick nudge, an update offer and a footer. It shows
// only what the store and the update checker hold, and every control calls exactly one
// of their operations or one of the two actions the shell gives it.
class MenuBarPopoverView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 344;

    MenuBarPopoverView(FocusSessionStore& store, UpdateChecker& updateChecker, AnimationClock& clock,
                       QWidget* parent = nullptr);
    ~MenuBarPopoverView() override;
    Q_DISABLE_COPY_MOVE(MenuBarPopoverView)

    // Standing by, the popover shows a line for today's sprints from here, once there are
    // any. Without it (or before the first sprint of the day) there is no such line.
    void setTodaysFocus(const TodaysFocus* today);

    // Catches up with what changed while the popover was closed; the shell calls it before
    // sizing the popover to open it.
    void bringUpToDate();

    [[nodiscard]] QuilbyView& mascot() const { return *m_mascot; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // "Setup & Settings" and "Quit Quilby".
    void openSetupRequested();
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildFocusSection();
    QWidget* buildPassCard();
    QWidget* buildControls();
    QWidget* buildUpdateOffer();
    QWidget* buildFooter();
    // A change of the store or the checker: shown at once while open, noted while closed.
    void followChange();
    void refresh();
    void refreshClock();
    [[nodiscard]] int naturalHeight() const;

    FocusSessionStore& m_store;
    UpdateChecker& m_checker;
    AnimationClock& m_clock;

    QuilbyView* m_mascot = nullptr;
    StatusDot* m_statusDot = nullptr;
    PopoverText* m_statusLine = nullptr;
    PopoverText* m_clockText = nullptr;
    SlimProgressBar* m_progress = nullptr;
    PopoverText* m_goal = nullptr;
    AppIconTile* m_primaryIcon = nullptr;
    PopoverText* m_primaryName = nullptr;
    PopoverText* m_activeName = nullptr;
    PopoverCard* m_passCard = nullptr;
    PopoverText* m_passTitle = nullptr;
    PopoverText* m_passMode = nullptr;
    PopoverText* m_passReason = nullptr;
    PopoverButton* m_passDone = nullptr;
    QWidget* m_sessionRow = nullptr;
    PopoverText* m_todayLine = nullptr;
    const TodaysFocus* m_today = nullptr;
    PopoverButton* m_lockIn = nullptr;
    PopoverButton* m_unstick = nullptr;
    PopoverCard* m_nudgeCard = nullptr;
    PopoverText* m_nudgeText = nullptr;
    PopoverButton* m_updateOffer = nullptr;
    PopoverText* m_backend = nullptr;
    PopoverButton* m_version = nullptr;
    bool m_stale = false;
    bool m_iconStale = true;
};
