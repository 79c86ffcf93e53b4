#include "app/CommandRunner.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include "app/DesktopBrowserBridgeSetup.h"
#include "app/SingleInstance.h"
#include "core/ProductInfo.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryReport.h"
#include "platform/linux/BrowserBridgeInstaller.h"
#include "platform/linux/gnome/GnomeExtensionSetup.h"

using namespace Qt::StringLiterals;
using CommandLine::Command;

namespace {

CommandRunner::Output failure(int status, const QString& message)
{
    return {status, {}, (u"quilby: "_s + message + u'\n').toUtf8()};
}

CommandRunner::Output success(const QString& message)
{
    return {CommandLine::done, (message + u'\n').toUtf8(), {}};
}

int exitStatusOf(InstanceProtocol::Error error)
{
    switch (error) {
    case InstanceProtocol::Error::alreadyLockedIn:
        return CommandLine::alreadyLockedIn;
    case InstanceProtocol::Error::notLockedIn:
        return CommandLine::notLockedIn;
    case InstanceProtocol::Error::noSuchApp:
        return CommandLine::noSuchApp;
    case InstanceProtocol::Error::badRequest:
        return CommandLine::badCommandLine;
    case InstanceProtocol::Error::starting:
        return CommandLine::refused;
    }
    return CommandLine::refused;
}

CommandRunner::Output ask(const QByteArray& request, const QString& socketPath, bool answerIsStatus)
{
    const SingleInstance::Reply reply = SingleInstance::request(request, 3000, socketPath);
    switch (reply.outcome) {
    case SingleInstance::Reply::Outcome::notRunning:
        return failure(CommandLine::notRunning, u"Quilby is not running."_s);
    case SingleInstance::Reply::Outcome::noAnswer:
        return failure(CommandLine::refused, u"the running Quilby did not answer."_s);
    case SingleInstance::Reply::Outcome::answered:
        break;
    }
    if (reply.line.startsWith("error: "))
        return failure(CommandLine::refused,
                       u"the running Quilby refused the request: "_s + QString::fromUtf8(reply.line.mid(7)));
    if (answerIsStatus)
        return {CommandLine::done, reply.line + '\n', {}};
    const std::optional<InstanceProtocol::Answer> answer = InstanceProtocol::parseAnswer(reply.line);
    if (!answer)
        return failure(CommandLine::refused, u"the running Quilby gave an answer this quilby does not know."_s);
    if (answer->error)
        return failure(exitStatusOf(*answer->error), answer->message);
    return success(answer->message);
}

CommandRunner::Output history(const CommandLine::Invocation& invocation, const CommandRunner::Places& places)
{
    HistoryDatabase database(places.history);
    QList<RecordedSession> sessions;
    if (database.openForReading()) {
        const QDateTime since = places.now.date().addDays(1 - invocation.days).startOfDay();
        // The table shows no decisions: they are read only for JSON.
        const std::optional<QList<RecordedSession>> found = database.sessionsSince(
            since, invocation.json ? HistoryDatabase::Detail::withDecisions : HistoryDatabase::Detail::sessions);
        if (!found) {
            return failure(CommandLine::historyUnreadable,
                           u"the history %1 cannot be read: %2"_s.arg(places.history, database.errorString()));
        }
        sessions = *found;
    } else if (!database.errorString().isEmpty()) {
        return failure(CommandLine::historyUnreadable,
                       u"the history %1 cannot be read: %2"_s.arg(places.history, database.errorString()));
    }
    if (invocation.json)
        return {CommandLine::done, HistoryReport::jsonLines(sessions), {}};
    return {CommandLine::done, HistoryReport::table(sessions, invocation.days).toUtf8(), {}};
}

CommandRunner::Output installBrowserBridge()
{
    const BrowserBridgeFiles files = BrowserBridgeFiles::locate();
    const BrowserBridgeInstaller::Result result = BrowserBridgeInstaller::install(files.host);
    const QString instructions =
        BrowserBridgeInstaller::instructions(result, files.chromiumExtension, files.firefoxExtension);
    if (result.manifests.isEmpty())
        return {CommandLine::bridgeNotInstalled, {}, (instructions + u'\n').toUtf8()};
    return success(instructions);
}

CommandRunner::Output installGnomeExtension()
{
    // The extension serves this very program, wherever it is installed.
    const GnomeExtensionSetup::Result result =
        GnomeExtensionSetup::installForUser(QDBusConnection::sessionBus(), QCoreApplication::applicationFilePath());
    if (!result.installed)
        return failure(CommandLine::gnomeExtensionNotInstalled, result.message);
    return success(result.message);
}

} // namespace

CommandRunner::Output CommandRunner::run(const CommandLine::Invocation& invocation, const Places& places)
{
    if (!invocation.error.isEmpty()) {
        return failure(CommandLine::badCommandLine,
                       invocation.error + u"\nTry \"quilby --help\" for the commands and their options."_s);
    }
    switch (invocation.command) {
    case Command::run:
        break;
    case Command::help:
        return {CommandLine::done, CommandLine::helpText().toUtf8(), {}};
    case Command::version:
        return success(u"quilby "_s + ProductInfo::version);
    case Command::status:
        return ask(InstanceProtocol::status.toByteArray(), places.instanceSocket, true);
    case Command::start:
        return ask(InstanceProtocol::startLine(invocation.start), places.instanceSocket, false);
    case Command::stop:
        return ask(InstanceProtocol::stop.toByteArray(), places.instanceSocket, false);
    case Command::milestone:
        return ask(InstanceProtocol::milestone.toByteArray(), places.instanceSocket, false);
    case Command::history:
        return history(invocation, places);
    case Command::installBrowserBridge:
        return installBrowserBridge();
    case Command::installGnomeExtension:
        return installGnomeExtension();
    }
    return failure(CommandLine::badCommandLine, u"nothing to run"_s);
}
