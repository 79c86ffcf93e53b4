#pragma once

#include <functional>

#include <QWidget>

class AnimationClock;
class AppPicker;
class CallToActionButton;
class FocusSessionStore;
class LockInTimer;
class PaintedButton;
class PlainTextField;
class SegmentedSwitch;
class ToggleSwitch;

// The setup form's first card: the goal, the primary application, the sprint length,
// what happens to a detour application when its note is checked off, whether AI coding
// terminals and editors may come along, and the button that locks the session in.
class FocusSessionCard final : public QWidget
{
    Q_OBJECT

public:
    FocusSessionCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FocusSessionCard)

    // "Allow A, B & C alongside your main app", naming the companions the store admits.
    [[nodiscard]] static QString companionSubtitle(const QStringList& names);

    [[nodiscard]] PlainTextField& goalField() const { return *m_goalField; }
    [[nodiscard]] AppPicker& appPicker() const { return *m_appPicker; }
    [[nodiscard]] LockInTimer& lockInTimer() const { return *m_lockInTimer; }
    [[nodiscard]] SegmentedSwitch& handoffSwitch() const { return *m_handoffSwitch; }
    [[nodiscard]] ToggleSwitch& companionSwitch() const { return *m_companionSwitch; }
    [[nodiscard]] CallToActionButton& callToAction() const { return *m_callToAction; }
    [[nodiscard]] PaintedButton& resetButton() const { return *m_resetButton; }

Q_SIGNALS:
    // The session started from the card: the window it is in may close.
    void closeRequested();

private:
    void followSession();

    FocusSessionStore& m_store;
    PlainTextField* m_goalField;
    AppPicker* m_appPicker;
    LockInTimer* m_lockInTimer;
    SegmentedSwitch* m_handoffSwitch;
    ToggleSwitch* m_companionSwitch;
    CallToActionButton* m_callToAction;
    PaintedButton* m_resetButton;
};
