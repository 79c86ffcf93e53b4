#pragma once

#include <memory>
#include <optional>

#include <QCollator>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/AIBackend.h"
#include "core/AIJudge.h"
#include "core/AppIcon.h"
#include "core/FinishedSession.h"
#include "core/GuardrailDecision.h"
#include "core/GuardrailEvent.h"
#include "core/InstalledAppOption.h"
#include "core/ObservableProperty.h"
#include "core/QuilbyState.h"
#include "core/Scheduler.h"
#include "core/TempAppHandoffMode.h"

class Platform;

// The one model and controller of a focus session: the user's settings, the live state,
// the event log, the mascot's face and the island's texts. It decides every guardrail
// outcome and never touches a window: the shell learns about panel changes through the
// five change callbacks.
class FocusSessionStore final : public QObject
{
    Q_OBJECT

    QUILBY_OBSERVABLE(bool, sessionActive, setSessionActive, false)
    QUILBY_OBSERVABLE(QString, goal, setGoal)
    QUILBY_OBSERVABLE(QString, primaryAppName, setPrimaryAppName, QStringLiteral("Claude"))
    QUILBY_OBSERVABLE(QString, primaryAppBundleID, setPrimaryAppBundleID,
                      QStringLiteral("com.anthropic.claudefordesktop"))
    QUILBY_OBSERVABLE(bool, claudeCodeEnabled, setClaudeCodeEnabled, true)
    QUILBY_OBSERVABLE(TempAppHandoffMode, handoffMode, setHandoffMode, TempAppHandoffMode::quit)
    QUILBY_OBSERVABLE(AIBackend, aiBackend, setAiBackend, AIBackend::claudeCLI)
    QUILBY_OBSERVABLE(bool, aiVisionEnabled, setAiVisionEnabled, false)
    QUILBY_OBSERVABLE(int, targetDurationMinutes, setTargetDurationMinutes, 25)
    QUILBY_OBSERVABLE(QString, activeAppName, setActiveAppName, QStringLiteral("None"))
    QUILBY_OBSERVABLE(QString, activeAppBundleID, setActiveAppBundleID)
    QUILBY_OBSERVABLE(QString, activeWindowTitle, setActiveWindowTitle)
    QUILBY_OBSERVABLE(QString, activeBrowserURL, setActiveBrowserURL)
    QUILBY_OBSERVABLE(std::optional<QString>, tempAppName, setTempAppName)
    QUILBY_OBSERVABLE(std::optional<QString>, tempAppBundleID, setTempAppBundleID)
    QUILBY_OBSERVABLE(QString, tempReason, setTempReason)
    QUILBY_OBSERVABLE(std::optional<QString>, pendingAppName, setPendingAppName)
    QUILBY_OBSERVABLE(std::optional<QString>, pendingAppBundleID, setPendingAppBundleID)
    QUILBY_OBSERVABLE(bool, isApprovalModalVisible, setApprovalModalVisible, false)
    QUILBY_OBSERVABLE(QString, unstickMessage, setUnstickMessage)
    QUILBY_OBSERVABLE(bool, isGeneratingUnstick, setGeneratingUnstick, false)
    QUILBY_OBSERVABLE(QString, recapGoal, setRecapGoal)
    QUILBY_OBSERVABLE(QString, recapDuration, setRecapDuration, QStringLiteral("00:00"))
    QUILBY_OBSERVABLE(qint64, recapAlerts, setRecapAlerts, 0)
    QUILBY_OBSERVABLE(QString, recapText, setRecapText)
    QUILBY_OBSERVABLE(bool, isGeneratingRecap, setGeneratingRecap, false)
    QUILBY_OBSERVABLE(bool, isRecapVisible, setRecapVisible, false)
    QUILBY_OBSERVABLE(QuilbyState, faceState, setFaceState, QuilbyState::idle)
    QUILBY_OBSERVABLE(bool, isIslandExpanded, setIslandExpanded, false)
    QUILBY_OBSERVABLE(bool, isLookingAround, setLookingAround, false)
    QUILBY_OBSERVABLE(QString, islandTitle, setIslandTitle, QStringLiteral("Quilby is ready to lock in"))
    QUILBY_OBSERVABLE(QString, islandSubtitle, setIslandSubtitle,
                      QStringLiteral("Click Quilby to start a focus session"))
    QUILBY_OBSERVABLE(qint64, islandShakeTrigger, setIslandShakeTrigger, 0)
    QUILBY_OBSERVABLE(qint64, secondsElapsed, setSecondsElapsed, 0)
    QUILBY_OBSERVABLE(qint64, distractionAlerts, setDistractionAlerts, 0)
    QUILBY_OBSERVABLE(QList<GuardrailEvent>, eventLog, setEventLog)
    QUILBY_OBSERVABLE(QStringList, blockedDomains, setBlockedDomains, defaultBlockedDomains())
    QUILBY_OBSERVABLE(QList<InstalledAppOption>, availableApps, setAvailableApps)

public:
    static constexpr qsizetype maxLogEntries = 80;

    // The store owns the judge; scheduler and platform must outlive it.
    FocusSessionStore(Scheduler& scheduler, Platform& platform, std::unique_ptr<AIJudge> judge,
                      QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FocusSessionStore)

    [[nodiscard]] static QStringList defaultBlockedDomains();
    // The island's subtitle while locked in on a desktop that hides which app is in front.
    [[nodiscard]] static QString appSwitchesUnseenSubtitle()
    {
        return QStringLiteral("App switches cannot be seen here");
    }

    // Applications whose activation never asks for a reason, and the terminals and
    // editors allowed alongside an AI coding tool when claudeCodeEnabled is on. Each is
    // the fixed list united with the desktop's own identifiers.
    [[nodiscard]] const QSet<QString>& systemIgnoredBundleIDs() const { return m_systemIgnoredBundleIDs; }
    [[nodiscard]] const QSet<QString>& claudeCodeCompanionBundleIDs() const { return m_claudeCodeCompanionBundleIDs; }

    [[nodiscard]] AIJudge& aiJudge() const { return *m_aiJudge; }

    // Event log and mascot.
    void logEvent(const QString& tag, const QString& message, GuardrailEvent::Tone tone);
    void clearLog();
    void applyQuilbyState(QuilbyState state, bool autoSettleToIdle);
    void triggerLookAround();

    // Session lifecycle.
    void startSession();
    void stopSession();
    void endSessionWithRecap(bool completedTimer);
    void resetSession();
    void activateApp(const QString& bundleID);
    void closeRecap();

    // The session clock, derived on every read.
    [[nodiscard]] bool isCountdownMode() const;
    [[nodiscard]] qint64 targetTotalSeconds() const;
    [[nodiscard]] qint64 secondsRemaining() const;
    [[nodiscard]] double timerProgress() const;
    [[nodiscard]] QString formattedDuration() const;
    [[nodiscard]] QString formattedElapsedDuration() const;

    // App guardrail.
    void handleAppActivated(const QString& name, const QString& bundleID);
    // The application's last window closed, or it quit.
    void handleAppTerminated(const QString& bundleID);
    void requestAppApproval(const QString& appName, const QString& bundleID);
    void cancelAppApproval();
    void submitAppApproval(const QString& reason);
    void completeTempAppPass();
    void completeMilestone();

    // Browser guardrail.
    void handleBrowserTabUpdate(const QString& url, const QString& title, const QString& appName);
    void triggerDistractionAlert(const QString& source, const QString& detail);

    // Coaching.
    void requestUnstickCoaching();

    // Installed-application catalogue.
    void refreshInstalledApps();
    void selectPrimaryApp(const InstalledAppOption& app);
    void selectCustomPrimaryAppName(const QString& name);
    [[nodiscard]] AppIcon appIcon(const QString& bundleID, const QString& path = {}) const;

Q_SIGNALS:
    // What the shell follows; each is emitted on the main thread after the properties the
    // operation changes hold their new values.
    void statusIconNeedsUpdate();
    void dynamicIslandNeedsLayout();
    void approvalPanelVisibilityChanged(bool visible);
    void stickyNoteVisibilityChanged(bool visible);
    void recapVisibilityChanged(bool visible);
    // What the history keeps. A session counts from its start; it has run once its clock
    // ticked, and then ends exactly once: completed, stopped, reset or restarted.
    void sessionStarted(quint64 serial);
    void sessionFinished(const FinishedSession& session);
    // The recap of the session serial, whenever its text arrives.
    void recapWritten(quint64 serial, const QString& text);
    void guardrailDecided(const GuardrailDecision& decision);

private:
    void restoreIdleIslandText();
    [[nodiscard]] QString lockedInSubtitle() const;
    // Reports the running session as ended, if its clock ever ticked.
    void finishSession(bool completed);
    void tickSessionTimer();
    void endTemporaryPass();
    void hideSessionPanels();
    void openRecap(const QString& goal, const QString& elapsed, qint64 alerts, AIBackend backend,
                   const QString& eventsSummary);
    [[nodiscard]] QString eventsSummary() const;
    void applyAppVerdict(const AIVerdict& verdict, quint64 request, const QString& appName, const QString& bundleID,
                         const QString& reason);
    void clearPendingApproval();
    void endPendingApproval();
    void sendAwayFromDetour(const QString& bundleID);
    void requestTabVerification(const QString& url, const QString& title);
    [[nodiscard]] bool namesEqual(const QString& a, const QString& b) const;

    Scheduler& m_scheduler;
    Platform& m_platform;
    const std::unique_ptr<AIJudge> m_aiJudge;
    const QSet<QString> m_claudeCodeCompanionBundleIDs;
    const QSet<QString> m_systemIgnoredBundleIDs;
    QCollator m_collator;
    quint64 m_sessionSerial = 0;

    TaskHandle m_sessionTimer;
    TaskHandle m_stateResetTask;
    TaskHandle m_warningCollapseTask;
    TaskHandle m_lookAroundTask;
    TaskHandle m_unstickHoldTask;
    TaskHandle m_sentAwayTask;

    // Each approval request and each recap gets a number of its own, so that an answer
    // lands on exactly the request it was asked for.
    quint64 m_lastRequest = 0;
    quint64 m_pendingRequest = 0;
    quint64 m_recapRequest = 0;
    // The application the user just declined or was denied. The window manager hands the
    // focus back to it as the approval panel closes; for a moment that is the same request
    // coming back, not the user opening it again.
    std::optional<QString> m_sentAwayBundleID;

    // The distraction memory: the address last acted on, and when (none: the distant past).
    QString m_lastDistractionURL;
    std::optional<Scheduler::TimePoint> m_lastDistractionTime;
    // blockedDomains trimmed and lower-cased once per change, not once per tab report.
    QStringList m_domainsToMatch;
};
