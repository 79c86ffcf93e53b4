#pragma once

#include <limits>
#include <optional>

#include <QList>
#include <QString>
#include <QVariant>

// One window as Quilby's KWin script describes it. Everything in it comes from KWin's
// windows, that is from other programs: text is cut to a bounded length on the way in.
struct KWinWindow
{
    enum class Kind { normal, desktop, dock, notification, other };

    // KWin's internal identifier, stable for the window's life within one KWin.
    QString id;
    QString caption;
    QString resourceClass;
    QString desktopFileName;
    qint64 processID = 0;
    Kind kind = Kind::other;
    bool minimized = false;
    int width = 0;
    int height = 0;

    // The longest text kept of any field, and the most windows read from one list.
    static constexpr qsizetype maxText = 1024;
    static constexpr qsizetype maxWindows = 1000;

    // A window from the script's description (a map); nothing when it names no window.
    [[nodiscard]] static std::optional<KWinWindow> fromVariant(const QVariant& value);
    // The windows of a list of descriptions, those that name no window left out.
    [[nodiscard]] static QList<KWinWindow> listFromVariant(const QVariant& value);

    friend bool operator==(const KWinWindow&, const KWinWindow&) = default;
};
