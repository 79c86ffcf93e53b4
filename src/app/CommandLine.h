#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "app/InstanceProtocol.h"

// What `quilby` was asked to do, read from its arguments before anything else: only
// starting Quilby itself needs a display, so every command runs without one.
namespace CommandLine {

enum class Command {
    // Start Quilby (or open the running one's popover).
    run,
    help,
    version,
    status,
    start,
    stop,
    milestone,
    history,
    installBrowserBridge,
    installGnomeExtension,
};

// Each failure a command can end in has its own exit status; --help lists them.
enum ExitStatus : int {
    done = 0,
    notRunning = 1,
    badCommandLine = 2,
    noSuchApp = 3,
    alreadyLockedIn = 4,
    notLockedIn = 5,
    historyUnreadable = 6,
    refused = 7,
    bridgeNotInstalled = 8,
    cannotStart = 9,
    gnomeExtensionNotInstalled = 10,
};

inline constexpr int defaultHistoryDays = 7;
inline constexpr int maxHistoryDays = 36'500;

struct Invocation
{
    Command command = Command::run;
    // Set when the arguments are not valid; the command is then not run.
    QString error;
    // history
    int days = defaultHistoryDays;
    bool json = false;
    // start
    InstanceProtocol::StartRequest start;

    friend bool operator==(const Invocation&, const Invocation&) = default;
};

// arguments: without the program's name. Arguments that start Quilby are left to the GUI
// toolkit, which takes its own (such as -platform) first.
[[nodiscard]] Invocation parse(const QStringList& arguments);

[[nodiscard]] QString helpText();

} // namespace CommandLine
