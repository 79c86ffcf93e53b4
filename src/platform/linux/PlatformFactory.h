#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "platform/linux/DesktopBackend.h"

// Picks the desktop backend at run time by what the session offers (see PlatformChoice):
// X11 in an X11 session whose display answers, the wlroots backend in a Wayland session
// whose compositor offers its toplevel list, the KWin backend in a Wayland session where
// KWin is on the session bus and runs Quilby's script, the GNOME backend where GNOME Shell
// runs Quilby's extension, else the Null platform, which tells the user why.
// QUILBY_PLATFORM=x11, =wlroots, =kwin, =gnome or =null forces one; any other value is an
// error: nothing is returned and error says why.
[[nodiscard]] std::unique_ptr<DesktopBackend> createPlatform(QObject* parent = nullptr, QString* error = nullptr);
