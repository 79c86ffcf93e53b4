#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "app/CommandLine.h"

// Runs a command of the command line: asks the running Quilby over its socket, or reads
// the history, or installs the browser bridge. None of it needs a display.
namespace CommandRunner {

struct Output
{
    int status = CommandLine::done;
    // For standard output and standard error, in UTF-8.
    QByteArray out;
    QByteArray err;
};

struct Places
{
    QString instanceSocket;
    QString history;
    // The history's "today".
    QDateTime now;
};

// Any command but run.
[[nodiscard]] Output run(const CommandLine::Invocation& invocation, const Places& places);

} // namespace CommandRunner
