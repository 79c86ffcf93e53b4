#include "FocusSessionStore.h"

#include "Platform.h"
#include "SessionClock.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Tone = GuardrailEvent::Tone;

namespace {

constexpr auto lookAroundDelay = 1800ms;
constexpr auto warningCollapseDelay = 5s;
constexpr auto sessionTick = 1s;

std::chrono::milliseconds settleDelay(QuilbyState state)
{
    switch (state) {
    case QuilbyState::happy:
        return 1400ms;
    case QuilbyState::speaking:
        return 1800ms;
    default:
        return 1200ms;
    }
}

template<typename... Args>
void call(const std::function<void(Args...)>& callback, Args... args)
{
    if (callback)
        callback(args...);
}

} // namespace

FocusSessionStore::FocusSessionStore(Scheduler& scheduler, Platform& platform, std::unique_ptr<AIJudge> judge,
                                     QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_platform(platform), m_aiJudge(std::move(judge))
{
    Q_ASSERT(m_aiJudge);
    m_eventLog.append(GuardrailEvent{QUuid::createUuid(), u"00:00"_s, u"READY"_s,
                                     u"Vivudiriz initialized. Set your focus goal and lock in."_s, Tone::neutral});
    applyQuilbyState(QuilbyState::idle, false);
}

FocusSessionStore::~FocusSessionStore()
{
    // Pending steps capture this store; they must not outlive it.
    m_sessionTimer.cancel();
    m_stateResetTask.cancel();
    m_warningCollapseTask.cancel();
    m_lookAroundTask.cancel();
}

QStringList FocusSessionStore::defaultBlockedDomains()
{
    return {u"x.com"_s,         u"twitter.com"_s,  u"reddit.com"_s,  u"instagram.com"_s,
            u"tiktok.com"_s,    u"facebook.com"_s, u"threads.net"_s, u"youtube.com"_s};
}

void FocusSessionStore::setOnStatusIconNeedsUpdate(std::function<void()> callback)
{
    m_onStatusIconNeedsUpdate = std::move(callback);
}

void FocusSessionStore::setOnDynamicIslandNeedsLayout(std::function<void()> callback)
{
    m_onDynamicIslandNeedsLayout = std::move(callback);
}

void FocusSessionStore::setOnApprovalPanelVisibilityChanged(std::function<void(bool)> callback)
{
    m_onApprovalPanelVisibilityChanged = std::move(callback);
}

void FocusSessionStore::setOnStickyNoteVisibilityChanged(std::function<void(bool)> callback)
{
    m_onStickyNoteVisibilityChanged = std::move(callback);
}

void FocusSessionStore::setOnRecapVisibilityChanged(std::function<void(bool)> callback)
{
    m_onRecapVisibilityChanged = std::move(callback);
}

// ---- Event log and mascot ----

void FocusSessionStore::logEvent(const QString& tag, const QString& message, Tone tone)
{
    QList<GuardrailEvent> log = m_eventLog;
    log.prepend(GuardrailEvent{QUuid::createUuid(), formattedDuration(), tag, message, tone});
    if (log.size() > maxLogEntries)
        log.resize(maxLogEntries);
    setEventLog(log);
}

void FocusSessionStore::clearLog()
{
    setEventLog({});
}

void FocusSessionStore::applyQuilbyState(QuilbyState state, bool autoSettleToIdle)
{
    setFaceState(state);
    m_warningCollapseTask.cancel();
    m_lookAroundTask.cancel();
    m_stateResetTask.cancel();
    setLookingAround(false);

    if (state == QuilbyState::idle) {
        m_lookAroundTask = m_scheduler.after(lookAroundDelay, [this] {
            if (m_faceState == QuilbyState::idle)
                setLookingAround(true);
        });
    }

    setIslandExpanded(expandsIsland(state));

    if (state == QuilbyState::mad) {
        setIslandShakeTrigger(m_islandShakeTrigger + 1);
        m_warningCollapseTask = m_scheduler.after(warningCollapseDelay, [this] {
            if (m_faceState != QuilbyState::mad)
                return;
            setIslandExpanded(false);
            call(m_onDynamicIslandNeedsLayout);
        });
    }

    if (autoSettleToIdle) {
        m_stateResetTask = m_scheduler.after(settleDelay(state), [this, state] {
            if (m_faceState != state)
                return;
            applyQuilbyState(QuilbyState::idle, false);
            restoreIdleIslandText();
        });
    }

    call(m_onStatusIconNeedsUpdate);
    call(m_onDynamicIslandNeedsLayout);
}

void FocusSessionStore::restoreIdleIslandText()
{
    if (m_sessionActive && m_tempAppName) {
        setIslandTitle(u"In %1 (Approved)"_s.arg(*m_tempAppName));
        setIslandSubtitle(u"Sticky note: "_s + m_tempReason);
    } else if (m_sessionActive) {
        setIslandTitle(u"Locked in on "_s + m_primaryAppName);
        setIslandSubtitle(m_goal);
    } else {
        setIslandTitle(u"Quilby is ready to lock in"_s);
        setIslandSubtitle(u"Goal: "_s + m_goal);
    }
}

void FocusSessionStore::triggerLookAround()
{
    applyQuilbyState(QuilbyState::idle, false);
    m_lookAroundTask.cancel();
    setLookingAround(true);
    logEvent(u"SCAN"_s, u"Quilby is looking around your screen and open tabs."_s, Tone::neutral);
}

// ---- Session lifecycle ----

void FocusSessionStore::endTemporaryPass()
{
    setTempAppName(std::nullopt);
    setTempAppBundleID(std::nullopt);
    setTempReason({});
}

void FocusSessionStore::hideSessionPanels()
{
    setApprovalModalVisible(false);
    call(m_onStickyNoteVisibilityChanged, false);
    call(m_onApprovalPanelVisibilityChanged, false);
}

void FocusSessionStore::startSession()
{
    setSessionActive(true);
    setSecondsElapsed(0);
    setDistractionAlerts(0);
    setUnstickMessage({});
    endTemporaryPass();
    hideSessionPanels();

    m_sessionTimer.cancel();
    m_sessionTimer = m_scheduler.every(sessionTick, [self = QPointer(this)] {
        if (self)
            self->tickSessionTimer();
    });

    if (m_targetDurationMinutes < 1)
        setIslandTitle(u"Locked in on "_s + m_primaryAppName);
    else
        setIslandTitle(u"Locked in • %1m sprint"_s.arg(m_targetDurationMinutes));
    setIslandSubtitle(m_goal);
    applyQuilbyState(QuilbyState::speaking, true);

    const QString timer =
        m_targetDurationMinutes < 1 ? u"open timer"_s : u"%1m timer"_s.arg(m_targetDurationMinutes);
    logEvent(u"SESSION"_s, u"Locked in on %1 (%2): \"%3\""_s.arg(m_primaryAppName, timer, m_goal), Tone::focus);
    activateApp(m_primaryAppBundleID);
}

void FocusSessionStore::tickSessionTimer()
{
    if (!m_sessionActive)
        return;
    setSecondsElapsed(m_secondsElapsed + 1);
    if (m_targetDurationMinutes >= 1 && secondsRemaining() == 0) {
        logEvent(u"TIMER"_s, u"%1m lock-in sprint completed!"_s.arg(m_targetDurationMinutes), Tone::success);
        endSessionWithRecap(true);
    }
}

void FocusSessionStore::stopSession()
{
    endSessionWithRecap(false);
}

void FocusSessionStore::endSessionWithRecap(bool completedTimer)
{
    const bool clockStarted = m_secondsElapsed > 0;
    const QString elapsed = formattedElapsedDuration();
    const QString goal = m_goal;
    const qint64 alerts = m_distractionAlerts;

    m_sessionTimer.cancel();
    setSessionActive(false);
    endTemporaryPass();
    hideSessionPanels();

    if (completedTimer) {
        m_platform.beep();
        setIslandTitle(u"Sprint Complete!"_s);
        setIslandSubtitle(u"Locked in for %1 — nice work"_s.arg(elapsed));
        applyQuilbyState(QuilbyState::happy, true);
    } else {
        applyQuilbyState(QuilbyState::idle, false);
        restoreIdleIslandText();
    }

    logEvent(u"RESET"_s, u"Focus session ended (%1)."_s.arg(elapsed), Tone::neutral);

    if (clockStarted || completedTimer)
        openRecap(goal, elapsed, alerts);
}

void FocusSessionStore::openRecap(const QString& goal, const QString& elapsed, qint64 alerts)
{
    setRecapGoal(goal);
    setRecapDuration(elapsed);
    setRecapAlerts(alerts);
    setRecapText({});
    setGeneratingRecap(true);
    setRecapVisible(true);
    call(m_onRecapVisibilityChanged, true);
}

void FocusSessionStore::resetSession()
{
    m_sessionTimer.cancel();
    setSessionActive(false);
    setSecondsElapsed(0);
    setDistractionAlerts(0);
    setUnstickMessage({});
    endTemporaryPass();
    hideSessionPanels();
    applyQuilbyState(QuilbyState::idle, false);
    restoreIdleIslandText();
    logEvent(u"RESET"_s, u"Session reset to standby."_s, Tone::neutral);
}

void FocusSessionStore::activateApp(const QString& bundleID)
{
    if (m_platform.activateRunningApplication(bundleID))
        return;
    if (const std::optional<QString> location = m_platform.applicationLocation(bundleID))
        m_platform.openApplication(*location);
}

void FocusSessionStore::closeRecap()
{
    setRecapVisible(false);
    call(m_onRecapVisibilityChanged, false);
}

// ---- The session clock ----

bool FocusSessionStore::isCountdownMode() const
{
    return m_targetDurationMinutes > 0;
}

qint64 FocusSessionStore::targetTotalSeconds() const
{
    return std::max<qint64>(qint64(m_targetDurationMinutes) * 60, 0);
}

qint64 FocusSessionStore::secondsRemaining() const
{
    if (m_targetDurationMinutes < 1)
        return 0;
    return std::max<qint64>(targetTotalSeconds() - m_secondsElapsed, 0);
}

double FocusSessionStore::timerProgress() const
{
    const qint64 total = targetTotalSeconds();
    if (m_targetDurationMinutes < 1 || total <= 0)
        return 0.0;
    return std::min(double(m_secondsElapsed) / double(total), 1.0);
}

QString FocusSessionStore::formattedDuration() const
{
    qint64 seconds = targetTotalSeconds();
    if (m_sessionActive && m_targetDurationMinutes > 0)
        seconds = secondsRemaining();
    else if (m_targetDurationMinutes < 1 || m_sessionActive)
        seconds = m_secondsElapsed;
    return formatSessionClock(seconds);
}

QString FocusSessionStore::formattedElapsedDuration() const
{
    return formatSessionClock(m_secondsElapsed);
}
