#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "core/AIBackend.h"
#include "core/AIVerdict.h"

// Answers the store's four questions. Every operation answers exactly once, later, on
// the main thread, and never fails: a missing or silent tool gets a fallback answer.
// The answer goes to the handler only while the receiver still exists.
class AIJudge
{
public:
    using VerdictHandler = std::function<void(AIVerdict)>;
    using TextHandler = std::function<void(QString)>;

    virtual ~AIJudge() = default;

    virtual void evaluateAppReason(AIBackend backend, const QString& goal, const QString& targetApp,
                                   const QString& reason, QObject* receiver, VerdictHandler handler) = 0;
    virtual void evaluateBrowserTab(AIBackend backend, const QString& goal, const QString& tempReason,
                                    const QString& url, const QString& title, QObject* receiver,
                                    VerdictHandler handler) = 0;
    virtual void generateSessionRecap(AIBackend backend, const QString& goal, const QString& durationFormatted,
                                      qint64 distractionAlerts, const QString& eventsSummary, QObject* receiver,
                                      TextHandler handler) = 0;
    virtual void generateUnstickNudge(AIBackend backend, const QString& goal, const QString& activeApp,
                                      const QString& windowTitle, const QString& browserURL, QObject* receiver,
                                      TextHandler handler) = 0;

    // Where the backend's command-line tool was found, if anywhere.
    [[nodiscard]] virtual std::optional<QString> resolveCLIPath(AIBackend backend) const = 0;
};
