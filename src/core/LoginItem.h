#pragma once

#include <QString>

// Whether Quilby starts by itself when the user logs in. The desktop decides what that
// takes; the setup window shows it as a switch.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Turns starting at login on or off. Returns what went wrong, or nothing on success.
    [[nodiscard]] virtual QString setEnabled(bool enabled) = 0;
    // Where the desktop keeps it, for the user to see.
    [[nodiscard]] virtual QString location() const = 0;
};
