#pragma once

#include <QObject>

#include "core/PermissionWording.h"

// What the user can do so that Quilby sees the desktop, where Quilby can do it for them (on
// GNOME: install Quilby's Shell extension): offered on the window-titles row of the setup
// window, in the desktop's own words.
class DesktopRemedy : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(DesktopRemedy)

    // The row as things stand now, and the word on its button.
    [[nodiscard]] virtual PermissionRowWording wording() const = 0;
    [[nodiscard]] virtual QString actionLabel() const = 0;
    // Takes the step, without blocking; changed() follows when it is done.
    virtual void apply() = 0;

Q_SIGNALS:
    void changed();
};
