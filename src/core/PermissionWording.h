#pragma once

#include <QString>

// How the desktop Quilby runs on names one permission in the setup window.
struct PermissionRowWording
{
    // A symbol name the dialogs draw ("accessibility", "globe", ...) or an icon theme
    // name; any other name shows a neutral glyph.
    QString symbol;
    QString title;
    QString subtitle;

    friend bool operator==(const PermissionRowWording&, const PermissionRowWording&) = default;
};

// The setup window's permission card as the platform words it for its desktop: the
// card's title, one row per permission Quilby relies on, and the labels of their buttons.
struct PermissionWording
{
    QString cardTitle;
    // Reading the title of the window in front.
    PermissionRowWording windowTitles;
    // Reading the browser's active tab.
    PermissionRowWording browserAutomation;
    // Capturing the screen.
    PermissionRowWording screenCapture;
    // The button of a permission that is missing, which asks for it again.
    QString requestLabel;
    // The window-titles row's button while not granted, where the desktop has its own
    // word for what it does (on GNOME: "Install"); empty: requestLabel.
    QString windowTitlesRequestLabel;
    // The button of a granted permission.
    QString grantedLabel;
    // The browser row's button, which sets up what reading tabs needs.
    QString browserAutomationLabel;
    // The browser row's badge once a browser reports its tabs.
    QString browserConnectedLabel;

    // The wording for a Linux desktop running X11.
    [[nodiscard]] static PermissionWording linuxDesktop();

    friend bool operator==(const PermissionWording&, const PermissionWording&) = default;
};
