#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include <QString>

#include "core/AIJudge.h"
#include "core/Scheduler.h"
#include "judge/CLIRunner.h"
#include "judge/CLIToolFolders.h"

// Answers the store's questions with the AI command-line tool the user chose, or with
// local rules. A question never waits for another: each tool run goes its own way, and
// a tool that is missing, fails or is too slow gets a fallback answer instead.
class CLIAIJudge final : public AIJudge
{
public:
    // folders says where the tools may be installed; workRoot holds the private folder
    // each tool works in; desktopName is the system Quilby tells the tools it runs on.
    explicit CLIAIJudge(Scheduler& scheduler, CLIToolFolders folders = CLIToolFolders::forCurrentUser(),
                        const QString& workRoot = defaultWorkRoot(),
                        const QString& desktopName = QStringLiteral("Linux"));
    Q_DISABLE_COPY_MOVE(CLIAIJudge)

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

    // Inside Quilby's own cache folder, so the tools' folders keep their names across runs
    // and restarts.
    [[nodiscard]] static QString defaultWorkRoot();

private:
    // Runs the backend's tool with the prompt as its one free-text argument; the handler
    // gets the trimmed reply, or nothing when there is no usable reply.
    void runCLI(AIBackend backend, const QString& prompt, Scheduler::Duration timeLimit, QObject* receiver,
                CLIRunner::ReplyHandler handler);
    // Answers without a tool, after delay, while the receiver exists.
    template<typename Answer>
    void answerAfter(Scheduler::Duration delay, QObject* receiver, std::function<void(Answer)> handler,
                     std::type_identity_t<Answer> answer);

    Scheduler& m_scheduler;
    const CLIToolFolders m_folders;
    const QString m_desktopName;
    CLIRunner m_runner;
};
