/*
 * Holds the fixed identifier tables for desktop components and for the terminals and editors that
 * go with AI coding tools. The identifier lookups cover macOS and Linux together on every build,
 * while the list of names for the user is narrowed to the desktop compiled for. Companion entries
 * flow from two per-desktop lists into one joined list, from which the set of identifiers is
 * derived. The tables are built on first use and then shared by reference, so callers must not
 * expect them to change at run time.
 */
#include "core/KnownApplications.h"

#include "core/ProductInfo.h"

using namespace Qt::StringLiterals;

namespace KnownApplications {

const QSet<QString>& systemComponents()
{
    // QString lookups in a set are case-sensitive, so spellings such as "thunar" and "Thunar" need
    // an entry each; dropping one makes that spelling unknown here. Quilby's own identifier is
    // included, so it counts as a component too.
    static const QSet<QString> ids{
        ProductInfo::bundleID,
        // macOS
        u"com.apple.finder"_s,
        u"com.apple.dock"_s,
        u"com.apple.Spotlight"_s,
        u"com.apple.controlcenter"_s,
        u"com.apple.notificationcenterui"_s,
        u"com.apple.WindowManager"_s,
        u"com.apple.loginwindow"_s,
        u"com.apple.SecurityAgent"_s,
        u"com.apple.UserNotificationCenter"_s,
        u"com.apple.systempreferences"_s,
        // File managers: the counterparts of Finder.
        u"org.gnome.Nautilus"_s,
        u"nautilus"_s,
        u"org.kde.dolphin"_s,
        u"dolphin"_s,
        u"thunar"_s,
        u"Thunar"_s,
        u"org.xfce.thunar"_s,
        u"nemo"_s,
        u"Nemo"_s,
        u"caja"_s,
        u"Caja"_s,
        u"pcmanfm"_s,
        u"pcmanfm-qt"_s,
        // Launchers and the desktop shells themselves: the counterparts of Spotlight,
        // the Dock and the control centre.
        u"org.kde.krunner"_s,
        u"krunner"_s,
        u"org.kde.plasmashell"_s,
        u"plasmashell"_s,
        u"org.gnome.Shell"_s,
        u"gnome-shell"_s,
        u"xfce4-appfinder"_s,
        u"org.xfce.appfinder"_s,
        u"xfce4-panel"_s,
        u"Xfce4-panel"_s,
        u"xfdesktop"_s,
        u"Xfdesktop"_s,
        u"cinnamon"_s,
        u"Cinnamon"_s,
        u"cinnamon-menu-editor"_s,
        u"mate-panel"_s,
        u"Mate-panel"_s,
        u"lxpanel"_s,
        u"ulauncher"_s,
        u"albert"_s,
        // Password prompts of the system: the counterparts of SecurityAgent.
        u"polkit-gnome-authentication-agent-1"_s,
        u"org.kde.polkit-kde-authentication-agent-1"_s,
        u"polkit-kde-authentication-agent-1"_s,
        u"polkit-mate-authentication-agent-1"_s,
        u"xfce-polkit"_s,
        u"lxpolkit"_s,
        u"lxqt-policykit-agent"_s,
        u"pinentry"_s,
        u"gcr-prompter"_s,
        u"Gcr-prompter"_s,
        u"org.gnome.keyring.SystemPrompter"_s,
        // The desktop's settings: the counterparts of System Settings.
        u"org.gnome.Settings"_s,
        u"gnome-control-center"_s,
        u"systemsettings"_s,
        u"org.kde.systemsettings"_s,
        u"kcmshell5"_s,
        u"kcmshell6"_s,
        u"xfce-settings-manager"_s,
        u"xfce4-settings-manager"_s,
        u"org.xfce.settings.manager"_s,
        u"cinnamon-settings"_s,
        u"mate-control-center"_s,
    };
    return ids;
}

namespace {

const QList<Companion>& macOSCompanions()
{
    static const QList<Companion> list{
        {u"com.apple.Terminal"_s, u"Terminal"_s},
        {u"com.googlecode.iterm2"_s, u"iTerm2"_s},
        {u"com.mitchellh.ghostty"_s, u"Ghostty"_s},
        {u"dev.warp.Warp-Stable"_s, u"Warp"_s},
        {u"com.todesktop.230313mzl4w4u92"_s, u"Cursor"_s},
        {u"com.microsoft.VSCode"_s, u"VS Code"_s},
        {u"com.t3code.app"_s, u"T3 Code"_s},
    };
    return list;
}

// Desktop-file IDs, and window classes for those run without an installed entry.
const QList<Companion>& linuxCompanions()
{
    // Entries that share a name must spell it identically, because companionNamesHere merges them
    // by comparing names: the five xterm identifiers yield one "xterm".
    static const QList<Companion> list{
        {u"org.gnome.Terminal"_s, u"GNOME Terminal"_s},
        {u"org.gnome.Console"_s, u"Console"_s},
        {u"org.kde.konsole"_s, u"Konsole"_s},
        {u"com.mitchellh.ghostty"_s, u"Ghostty"_s},
        {u"dev.warp.Warp"_s, u"Warp"_s},
        {u"kitty"_s, u"kitty"_s},
        {u"Alacritty"_s, u"Alacritty"_s},
        {u"org.wezfurlong.wezterm"_s, u"WezTerm"_s},
        {u"debian-xterm"_s, u"xterm"_s},
        {u"debian-uxterm"_s, u"xterm"_s},
        {u"xterm"_s, u"xterm"_s},
        {u"XTerm"_s, u"xterm"_s},
        {u"UXTerm"_s, u"xterm"_s},
        {u"cursor"_s, u"Cursor"_s},
        {u"Cursor"_s, u"Cursor"_s},
        {u"code"_s, u"VS Code"_s},
        {u"Code"_s, u"VS Code"_s},
    };
    return list;
}

} // namespace

const QList<Companion>& companions()
{
    // The macOS entries come first, and the joined list keeps duplicates: Ghostty's identifier
    // stands in both.
    static const QList<Companion> list = macOSCompanions() + linuxCompanions();
    return list;
}

QSet<QString> companionIDs()
{
    // The set drops the order and merges repeated identifiers, so the 24 joined entries give 23
    // identifiers. Each call builds a new set that belongs to the caller.
    QSet<QString> ids;
    for (const Companion& companion : companions())
        ids.insert(companion.id);
    return ids;
}

QStringList companionNamesHere()
{
#ifdef Q_OS_MACOS
    const QList<Companion>& here = macOSCompanions();
#else
    // Every build other than macOS takes this branch.
    const QList<Companion>& here = linuxCompanions();
#endif
    QStringList names;
    // A list with a contains check, rather than a set, keeps the first appearance of each name in
    // table order. On Linux, 17 entries shrink to 11 names, with "Cursor" and "VS Code" last.
    for (const Companion& companion : here) {
        if (!names.contains(companion.name))
            names << companion.name;
    }
    return names;
}

} // namespace KnownApplications
