/*
 * Stores each request with its handler in one list and calls nothing back until the test answers.
 * The two answer() overloads take a request out by index and run its verdict or text handler, so
 * code under test never gets a reply from inside its own call.
 */
#include "FakeJudge.h"

#include <QTest>

void FakeJudge::evaluateAppReason(AIBackend backend, const QString& goal, const QString& targetApp,
                                  const QString& reason, QObject* receiver, VerdictHandler handler)
{
    // The last field, the text handler, stays empty; answer() tells the two sorts of request apart
    // by which handler is set.
    requests.append({Kind::appReason, backend, {goal, targetApp, reason}, 0, receiver, std::move(handler), {}});
}

void FakeJudge::evaluateBrowserTab(AIBackend backend, const QString& goal, const QString& tempReason,
                                   const QString& url, const QString& title, QObject* receiver, VerdictHandler handler)
{
    requests.append({Kind::browserTab, backend, {goal, tempReason, url, title}, 0, receiver, std::move(handler), {}});
}

void FakeJudge::generateSessionRecap(AIBackend backend, const QString& goal, const QString& durationFormatted,
                                     qint64 distractionAlerts, const QString& eventsSummary, QObject* receiver,
                                     TextHandler handler)
{
    requests.append({Kind::recap,
                     backend,
                     {goal, durationFormatted, eventsSummary},
                     distractionAlerts,
                     receiver,
                     {},
                     std::move(handler)});
}

void FakeJudge::generateUnstickNudge(AIBackend backend, const QString& goal, const QString& activeApp,
                                     const QString& windowTitle, const QString& browserURL, QObject* receiver,
                                     TextHandler handler)
{
    requests.append(
        {Kind::nudge, backend, {goal, activeApp, windowTitle, browserURL}, 0, receiver, {}, std::move(handler)});
}

std::optional<QString> FakeJudge::resolveCLIPath(AIBackend backend) const
{
    const auto it = cliPaths.constFind(backend);
    if (it == cliPaths.cend())
        return std::nullopt;
    return *it;
}

void FakeJudge::answer(AIVerdict verdict, qsizetype index)
{
    QVERIFY2(index < requests.size(), "no such open judge request");
    // Taken out before the handler runs, because the handler may append new requests to the list.
    // Later ones move down: after answering index 1 of three, the third is at index 1.
    const Request request = requests.takeAt(index);
    QVERIFY2(request.verdictHandler, "the oldest open request wants a text, not a verdict");
    // The QPointer is null once the receiver is destroyed; the request is then used up without a
    // call.
    if (request.receiver)
        request.verdictHandler(std::move(verdict));
}

void FakeJudge::answer(const QString& text, qsizetype index)
{
    QVERIFY2(index < requests.size(), "no such open judge request");
    const Request request = requests.takeAt(index);
    QVERIFY2(request.textHandler, "the oldest open request wants a verdict, not a text");
    if (request.receiver)
        request.textHandler(text);
}
