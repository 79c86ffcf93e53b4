#pragma once

#include <QList>
#include <QMap>
#include <QPointer>

#include "core/AIJudge.h"

// A judge whose answers the test gives by hand, one request at a time.
class FakeJudge final : public AIJudge
{
public:
    enum class Kind { appReason, browserTab, recap, nudge };

    struct Request
    {
        Kind kind;
        AIBackend backend;
        // The request's text arguments in the order the operation takes them.
        QStringList arguments;
        qint64 distractionAlerts = 0;
        QPointer<QObject> receiver;
        VerdictHandler verdictHandler;
        TextHandler textHandler;
    };

    void evaluateAppReason(AIBackend backend, const QString& goal, const QString& targetApp, const QString& reason,
                           QObject* receiver, VerdictHandler handler) override;
    void evaluateBrowserTab(AIBackend backend, const QString& goal, const QString& tempReason, const QString& url,
                            const QString& title, QObject* receiver, VerdictHandler handler) override;
    void generateSessionRecap(AIBackend backend, const QString& goal, const QString& durationFormatted,
                              qint64 distractionAlerts, const QString& eventsSummary, QObject* receiver,
                              TextHandler handler) override;
    void generateUnstickNudge(AIBackend backend, const QString& goal, const QString& activeApp,
                              const QString& windowTitle, const QString& browserURL, QObject* receiver,
                              TextHandler handler) override;
    [[nodiscard]] std::optional<QString> resolveCLIPath(AIBackend backend) const override;

    // Answers an open request (the oldest by default; it must be of the matching kind) and
    // forgets it, so tests can answer in any order, as real tools do.
    void answer(AIVerdict verdict, qsizetype index = 0);
    void answer(const QString& text, qsizetype index = 0);

    QList<Request> requests;
    QMap<AIBackend, QString> cliPaths;
};
