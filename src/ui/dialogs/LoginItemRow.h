#pragma once

#include <QWidget>

class AnimationClock;
class LoginItem;
class ToggleSwitch;
class WrappedTextLabel;

// "Start Quilby at login": a switch that turns the login item on and off, showing what
// the desktop holds each time the window opens. A change the desktop refuses flips the
// switch back and says why below the title.
class LoginItemRow final : public QWidget
{
    Q_OBJECT

public:
    LoginItemRow(LoginItem& item, AnimationClock& clock, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LoginItemRow)

    // Reads again whether Quilby starts at login.
    void refresh();

    [[nodiscard]] ToggleSwitch& toggle() const { return *m_switch; }
    [[nodiscard]] WrappedTextLabel& explanation() const { return *m_explanation; }

private:
    void toggled(bool enabled);

    LoginItem& m_item;
    ToggleSwitch* m_switch;
    WrappedTextLabel* m_explanation;
};
