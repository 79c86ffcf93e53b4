/*
 * Fills in the permission card's texts for a Linux desktop, returning a fresh value that a caller
 * can adjust without affecting others.
 */
#include "core/PermissionWording.h"

using namespace Qt::StringLiterals;

PermissionWording PermissionWording::linuxDesktop()
{
    // windowTitlesRequestLabel stays empty here, which means the window-titles row uses
    // requestLabel.
    PermissionWording wording;
    wording.cardTitle = u"DESKTOP PERMISSIONS"_s;
    // Each row is filled by position as symbol, title, subtitle, so the order of the fields in
    // PermissionRowWording matters.
    wording.windowTitles = {u"macwindow"_s, u"Window Titles"_s,
                            u"Reads active window titles through your window manager"_s};
    wording.browserAutomation = {u"puzzlepiece.extension"_s, u"Browser Bridge (Chrome, Chromium, Brave, Firefox)"_s,
                                 u"Reads the active tab's URL & title during sessions"_s};
    wording.screenCapture = {u"rectangle.dashed.badge.record"_s, u"Screen Capture (Optional)"_s,
                             u"Used only if you enable visual checks of your screen"_s};
    // X11 has nothing to grant: asking again only looks again.
    wording.requestLabel = u"Check Again"_s;
    wording.grantedLabel = u"Granted"_s;
    wording.browserAutomationLabel = u"Install Bridge"_s;
    wording.browserConnectedLabel = u"Connected"_s;
    return wording;
}
