#include "app/InstanceCommands.h"

#include "app/SessionStatus.h"
#include "core/FocusSessionStore.h"

using namespace Qt::StringLiterals;
using InstanceProtocol::Answer;
using InstanceProtocol::Error;

namespace {

// The newest log entry, which the operation just made: it says what happened.
QString latestLogMessage(const FocusSessionStore& store)
{
    return store.eventLog().isEmpty() ? QString() : store.eventLog().first().message;
}

} // namespace

InstanceCommands::InstanceCommands(QObject* parent) : QObject(parent)
{}

QByteArray InstanceCommands::refuse(const QByteArray& request, const QString& why)
{
    // What was sent is not repeated: it may be anything, of any length.
    qWarning("Quilby: refused a request of %lld bytes on the instance socket: %s", qlonglong(request.size()),
             qPrintable(why));
    return "error: " + why.toUtf8();
}

QByteArray InstanceCommands::answer(const QByteArray& request)
{
    const qsizetype space = request.indexOf(' ');
    const QByteArrayView word = QByteArrayView(request).first(space < 0 ? request.size() : space);
    const QByteArrayView argument = space < 0 ? QByteArrayView() : QByteArrayView(request).sliced(space + 1);

    if (word == InstanceProtocol::show && space < 0) {
        Q_EMIT showRequested();
        return "ok";
    }
    const bool known = word == InstanceProtocol::status || word == InstanceProtocol::start ||
                       word == InstanceProtocol::stop || word == InstanceProtocol::milestone;
    if (!known)
        return refuse(request, u"unknown request"_s);
    if ((word == InstanceProtocol::start) != (space >= 0))
        return refuse(request, u"malformed request"_s);

    if (!m_store) {
        if (word == InstanceProtocol::status)
            return R"({"error":"starting"})";
        return InstanceProtocol::answerLine({Error::starting, u"Quilby is still starting."_s});
    }
    if (word == InstanceProtocol::status)
        return sessionStatusJson(*m_store, m_platform);
    if (word == InstanceProtocol::stop)
        return InstanceProtocol::answerLine(stop());
    if (word == InstanceProtocol::milestone)
        return InstanceProtocol::answerLine(milestone());

    const auto parsed = InstanceProtocol::parseStart(argument);
    if (const auto* why = std::get_if<QString>(&parsed))
        return refuse(request, u"malformed request: "_s + *why);
    return InstanceProtocol::answerLine(start(std::get<InstanceProtocol::StartRequest>(parsed)));
}

Answer InstanceCommands::start(const InstanceProtocol::StartRequest& request)
{
    FocusSessionStore& store = *m_store;
    if (store.sessionActive()) {
        return {Error::alreadyLockedIn, u"Already locked in on %1 (%2 left); stop that session first."_s.arg(
                                            store.primaryAppName(), store.formattedDuration())};
    }
    std::optional<InstalledAppOption> app;
    if (request.app) {
        // An identifier first, then a name as the setup window compares names; the primary
        // application in force counts even when it is not installed.
        const QString& wanted = *request.app;
        const QList<InstalledAppOption>& apps = store.availableApps();
        const auto matches = [&](const auto& same) { return std::find_if(apps.cbegin(), apps.cend(), same); };
        auto found = matches([&](const InstalledAppOption& option) { return option.id == wanted; });
        if (found == apps.cend()) {
            found = matches([&](const InstalledAppOption& option) {
                return option.name.compare(wanted, Qt::CaseInsensitive) == 0;
            });
        }
        if (found != apps.cend())
            app = *found;
        else if (wanted == store.primaryAppBundleID() ||
                 wanted.compare(store.primaryAppName(), Qt::CaseInsensitive) == 0)
            app = InstalledAppOption{store.primaryAppBundleID(), store.primaryAppName(), {}};
        else
            return {Error::noSuchApp, u"No application \"%1\" is installed or running."_s.arg(wanted)};
    }

    if (request.goal)
        store.setGoal(*request.goal);
    if (app)
        store.selectPrimaryApp(*app);
    if (request.minutes)
        store.setTargetDurationMinutes(*request.minutes);
    else if (request.openSession)
        store.setTargetDurationMinutes(0);
    store.startSession();
    return {std::nullopt, latestLogMessage(store)};
}

Answer InstanceCommands::stop()
{
    FocusSessionStore& store = *m_store;
    if (!store.sessionActive())
        return {Error::notLockedIn, u"No focus session is running."_s};
    store.stopSession();
    return {std::nullopt, latestLogMessage(store)};
}

Answer InstanceCommands::milestone()
{
    FocusSessionStore& store = *m_store;
    if (!store.sessionActive())
        return {Error::notLockedIn, u"No focus session is running."_s};
    store.completeMilestone();
    return {std::nullopt, latestLogMessage(store)};
}
