/*
 * Runs a focus session as a state machine: application switches, browser tabs, a one-second tick
 * and the user's own actions come in, and face, island text, log and signals for the views go out.
 * Opening a foreign application leads through a typed reason to the judge's verdict, which grants
 * a temporary pass or sends the user back to the primary application. Delayed face changes sit in
 * task handles that the next face change cancels, and application verdicts carry a request number,
 * because they arrive later, when another request may be waiting.
 */
#include "core/FocusSessionStore.h"

#include <algorithm>

#include <QFileInfo>
#include <QUrl>

#include "core/KnownApplications.h"
#include "core/Platform.h"
#include "core/ProductInfo.h"
#include "core/SessionClock.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Tone = GuardrailEvent::Tone;

namespace {

// Time spent in the idle face before Quilby begins to look around.
constexpr auto lookAroundDelay = 1800ms;
// After this the island folds up again, while the face itself stays mad.
constexpr auto warningCollapseDelay = 5s;
constexpr auto sessionTick = 1s;
// A blocked address reported again within this span is not counted twice. Ignored reports do not
// extend it: reports at 0 s, 5 s and 12 s raise alerts at 0 s and 12 s.
constexpr auto distractionRepeatInterval = 12s;
// Longer than the 1.8 s that settleDelay grants the speaking face, so a nudge can be read.
constexpr auto unstickSpeakingHold = 7s;
// How long the application the user was just sent away from counts as the same request
// when it comes back to the front: long enough for the window manager to hand the focus
// around as the panel closes, short enough that opening it again on purpose asks again.
constexpr auto sentAwayGrace = 1500ms;
constexpr qsizetype eventsSummaryEntries = 8;

// The video site whose tabs get a second look during an approved detour.
const QString youtubeDomain = u"youtube.com"_s;

// Joins the fixed list with the components the running desktop names itself; switching to one of
// these is never treated as a detour.
QSet<QString> ignoredBundleIDs(const Platform& platform)
{
    return QSet<QString>(KnownApplications::systemComponents()).unite(platform.systemComponentBundleIDs());
}

// The names a user most likely works in come first in the application picker.
const QStringList priorityAppNames{u"Claude"_s,         u"Terminal"_s,      u"Cursor"_s, u"Visual Studio Code"_s,
                                   u"Ghostty"_s,        u"iTerm"_s,         u"Warp"_s,   u"Xcode"_s,
                                   u"T3 Code (Beta)"_s, u"Google Chrome"_s, u"Safari"_s};

// Gives nullopt for an address without a host. "youtube.com/watch" with no scheme parses as a mere
// path, for instance, so callers need a fallback text.
std::optional<QString> hostOf(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed.host();
}

// Brings the user's entries into the form the tab check compares with: " YouTube.com " becomes
// "youtube.com".
QStringList normalizedDomains(const QStringList& domains)
{
    QStringList normalized;
    normalized.reserve(domains.size());
    for (const QString& domain : domains) {
        QString entry = domain.trimmed().toLower();
        // An empty entry must go, because every address contains the empty string and one blank
        // line would block all tabs.
        if (!entry.isEmpty())
            normalized.append(std::move(entry));
    }
    return normalized;
}

// How long a face stays when applyQuilbyState is asked to settle back to idle.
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

} // namespace

// Takes over the judge, which must not be null. The application list is loaded here too, so a
// primary application may already be chosen when the constructor returns.
FocusSessionStore::FocusSessionStore(Scheduler& scheduler, Platform& platform, std::unique_ptr<AIJudge> judge,
                                     QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_platform(platform), m_aiJudge(std::move(judge)),
      m_claudeCodeCompanionBundleIDs(KnownApplications::companionIDs()),
      m_systemIgnoredBundleIDs(ignoredBundleIDs(platform))
{
    Q_ASSERT(m_aiJudge);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The first list is normalized by hand, since the signal connected below reports later changes
    // and not the starting value.
    m_domainsToMatch = normalizedDomains(m_blockedDomains);
    connect(this, &FocusSessionStore::blockedDomainsChanged, this,
            [this] { m_domainsToMatch = normalizedDomains(m_blockedDomains); });
    // Put straight into the list with a fixed stamp, where logEvent would stamp the current clock
    // reading.
    m_eventLog.append(GuardrailEvent{QUuid::createUuid(), u"00:00"_s, u"READY"_s,
                                     u"Companion initialized. Set your focus goal and lock in."_s, Tone::neutral});
    refreshInstalledApps();
    applyQuilbyState(QuilbyState::idle, false);
}

QStringList FocusSessionStore::defaultBlockedDomains()
{
    return {u"x.com"_s,      u"twitter.com"_s,  u"reddit.com"_s,  u"instagram.com"_s,
            u"tiktok.com"_s, u"facebook.com"_s, u"threads.net"_s, u"youtube.com"_s};
}

// ---- Event log and mascot ----

void FocusSessionStore::logEvent(const QString& tag, const QString& message, Tone tone)
{
    // Newest entries come first, so cutting the tail drops the oldest, and eventsSummary finds the
    // latest ones at the front.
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

// The single way to change the face. It first cancels the delayed steps of the previous face, so
// that an old timer cannot fold the island or return to idle in the middle of the new one, and
// then schedules what the new face needs. The island texts are left to the caller.
void FocusSessionStore::applyQuilbyState(QuilbyState state, bool autoSettleToIdle)
{
    setFaceState(state);
    m_warningCollapseTask.cancel();
    m_lookAroundTask.cancel();
    m_stateResetTask.cancel();
    setLookingAround(false);

    if (state == QuilbyState::idle) {
        // Looking around is a flag on top of the idle face, not a state of its own, so it is
        // checked against the face when the delay ends.
        m_lookAroundTask = m_scheduler.after(lookAroundDelay, this, [this] {
            if (m_faceState == QuilbyState::idle)
                setLookingAround(true);
        });
    }

    setIslandExpanded(expandsIsland(state));

    if (state == QuilbyState::mad) {
        // A counter instead of a flag, so that mad following mad still gives a new value and
        // shakes the island again.
        setIslandShakeTrigger(m_islandShakeTrigger + 1);
        m_warningCollapseTask = m_scheduler.after(warningCollapseDelay, this, [this] {
            if (m_faceState != QuilbyState::mad)
                return;
            // The face is left alone here: mad lasts until another event changes it, such as a
            // return to the primary application.
            setIslandExpanded(false);
            Q_EMIT dynamicIslandNeedsLayout();
        });
    }

    if (autoSettleToIdle) {
        // The state is captured so the reset applies to the face it was planned for. A happy face,
        // for example, returns to idle after 1.4 s, and the island then gets its resting text
        // back.
        m_stateResetTask = m_scheduler.after(settleDelay(state), this, [this, state] {
            if (m_faceState != state)
                return;
            applyQuilbyState(QuilbyState::idle, false);
            restoreIdleIslandText();
        });
    }

    Q_EMIT statusIconNeedsUpdate();
    Q_EMIT dynamicIslandNeedsLayout();
}

// Picks the resting text from the session state. A running pass comes before the primary
// application, because the user is meant to be in the detour at that time.
void FocusSessionStore::restoreIdleIslandText()
{
    if (m_sessionActive && m_tempAppName) {
        setIslandTitle(u"In %1 (Approved)"_s.arg(*m_tempAppName));
        setIslandSubtitle(u"Sticky note: "_s + m_tempReason);
    } else if (m_sessionActive) {
        setIslandTitle(u"Locked in on "_s + m_primaryAppName);
        setIslandSubtitle(lockedInSubtitle());
    } else {
        setIslandTitle(u"Quilby is ready to lock in"_s);
        setIslandSubtitle(u"Goal: "_s + m_goal);
    }
}

// Where the platform gives a reason why it cannot sense other applications, the island says that
// switches go unseen in place of showing the goal.
QString FocusSessionStore::lockedInSubtitle() const
{
    return m_platform.sensingUnavailableReason().isEmpty() ? m_goal : appSwitchesUnseenSubtitle();
}

void FocusSessionStore::triggerLookAround()
{
    applyQuilbyState(QuilbyState::idle, false);
    // The idle face has just scheduled its delayed look, which is dropped because the look begins
    // at once.
    m_lookAroundTask.cancel();
    setLookingAround(true);
    logEvent(u"SCAN"_s, u"Quilby is looking around your screen and open tabs."_s, Tone::neutral);
}

// ---- Session lifecycle ----

void FocusSessionStore::endTemporaryPass()
{
    // The three fields form one pass and are cleared together: handleAppActivated reads the id,
    // restoreIdleIslandText the name, and handleBrowserTabUpdate takes a non-empty reason as the
    // sign of a running detour.
    setTempAppName(std::nullopt);
    setTempAppBundleID(std::nullopt);
    setTempReason({});
}

void FocusSessionStore::hideSessionPanels()
{
    // A request cannot outlive the session it was asked in.
    clearPendingApproval();
    // Ends the grace period too. Otherwise an application declined just before a new session
    // starts would be turned away there for up to 1.5 s without being asked about.
    m_sentAwayTask.cancel();
    m_sentAwayBundleID.reset();
    setApprovalModalVisible(false);
    Q_EMIT stickyNoteVisibilityChanged(false);
    Q_EMIT approvalPanelVisibilityChanged(false);
}

// Reports the running session from the live fields, so it has to be called before the session is
// marked inactive and before clock and alerts are zeroed. Without a running session, or before the
// first tick, it does nothing.
void FocusSessionStore::finishSession(bool completed)
{
    if (!m_sessionActive || m_secondsElapsed <= 0)
        return;
    Q_EMIT sessionFinished(FinishedSession{m_sessionSerial, m_goal, m_primaryAppName, m_primaryAppBundleID,
                                           m_targetDurationMinutes, m_secondsElapsed, m_distractionAlerts, completed});
}

void FocusSessionStore::startSession()
{
    // Starting again while a session runs ends that one first.
    finishSession(false);
    setSessionActive(true);
    // Raised after finishSession has reported the previous session, which therefore keeps its own
    // serial.
    Q_EMIT sessionStarted(++m_sessionSerial);
    setSecondsElapsed(0);
    setDistractionAlerts(0);
    setUnstickMessage({});
    endTemporaryPass();
    hideSessionPanels();
    // Nothing of an earlier session cuts this one's start short or silences its alerts.
    m_unstickHoldTask.cancel();
    m_lastDistractionURL.clear();
    m_lastDistractionTime.reset();

    // A restart would otherwise leave the earlier timer in place until the assignment.
    m_sessionTimer.cancel();
    m_sessionTimer = m_scheduler.every(sessionTick, this, [this] { tickSessionTimer(); });

    if (m_targetDurationMinutes < 1)
        setIslandTitle(u"Locked in on "_s + m_primaryAppName);
    else
        setIslandTitle(u"Locked in • %1m sprint"_s.arg(m_targetDurationMinutes));
    setIslandSubtitle(lockedInSubtitle());
    // Speaking settles to idle after 1.8 s, and the sprint length in the title then gives way to
    // the primary application's name.
    applyQuilbyState(QuilbyState::speaking, true);

    const QString timer = m_targetDurationMinutes < 1 ? u"open timer"_s : u"%1m timer"_s.arg(m_targetDurationMinutes);
    logEvent(u"SESSION"_s, u"Locked in on %1 (%2): \"%3\""_s.arg(m_primaryAppName, timer, m_goal), Tone::focus);
    // A session on a desktop that hides the other applications from Quilby runs, but the
    // user is told plainly that switching apps is not guarded.
    if (const QString reason = m_platform.sensingUnavailableReason(); !reason.isEmpty())
        logEvent(u"PLATFORM"_s, reason, Tone::warn);
    // Comes last, when the session is fully set up, so the activation it causes is judged by the
    // new session's state.
    activateApp(m_primaryAppBundleID);
}

// Counts ticks, not wall time. A 25-minute sprint ends on tick 1500, when 1500 - 1500 leaves
// nothing.
void FocusSessionStore::tickSessionTimer()
{
    if (!m_sessionActive)
        return;
    setSecondsElapsed(m_secondsElapsed + 1);
    // The length is tested first because secondsRemaining also returns 0 for an open session,
    // which would otherwise end on its first tick.
    if (m_targetDurationMinutes >= 1 && secondsRemaining() == 0) {
        // Logged before the session ends, so the entry is part of the summary sent for the recap.
        logEvent(u"TIMER"_s, u"%1m lock-in sprint completed!"_s.arg(m_targetDurationMinutes), Tone::success);
        endSessionWithRecap(true);
    }
}

void FocusSessionStore::stopSession()
{
    endSessionWithRecap(false);
}

// Shared ending for a sprint that ran out and for one the user stopped. What the recap needs is
// copied first, so later steps and signal handlers cannot change it, and the summary is taken
// before the closing RESET entry is written.
void FocusSessionStore::endSessionWithRecap(bool completedTimer)
{
    const bool clockStarted = m_secondsElapsed > 0;
    const QString elapsed = formattedElapsedDuration();
    const QString goal = m_goal;
    const qint64 alerts = m_distractionAlerts;
    const QString summary = eventsSummary();
    const AIBackend backend = m_aiBackend;
    // Must run while the session is still marked active, or nothing would be reported.
    finishSession(completedTimer);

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

    // A session stopped before its first tick has nothing to tell, so no recap opens.
    if (clockStarted || completedTimer)
        openRecap(goal, elapsed, alerts, backend, summary);
}

void FocusSessionStore::openRecap(const QString& goal, const QString& elapsed, qint64 alerts, AIBackend backend,
                                  const QString& summary)
{
    setRecapGoal(goal);
    setRecapDuration(elapsed);
    setRecapAlerts(alerts);
    // The old text is cleared and the progress flag raised before the panel shows, so it never
    // opens with the previous session's recap.
    setRecapText({});
    setGeneratingRecap(true);
    setRecapVisible(true);
    Q_EMIT recapVisibilityChanged(true);
    // The text lands even if the panel was closed or a new session started meanwhile, and
    // the history keeps it with its own sprint. Of two recaps in flight only the latest is
    // shown: the older text belongs to another goal and duration.
    const quint64 request = ++m_recapRequest;
    // The serial is captured by value: a recap for session 3 that arrives while session 4 runs is
    // still reported under 3.
    m_aiJudge->generateSessionRecap(backend, goal, elapsed, alerts, summary, this,
                                    [this, request, serial = m_sessionSerial](const QString& text) {
                                        Q_EMIT recapWritten(serial, text);
                                        if (request != m_recapRequest)
                                            return;
                                        setRecapText(text);
                                        setGeneratingRecap(false);
                                    });
}

// One line per entry, newest first. With 12 entries the first 8 are used; a shorter log is used
// whole, and an empty one gives an empty string.
QString FocusSessionStore::eventsSummary() const
{
    QStringList lines;
    for (const GuardrailEvent& event : m_eventLog.first(std::min(eventsSummaryEntries, m_eventLog.size())))
        lines.append(u"[%1] %2: %3"_s.arg(event.timestamp, event.tag, event.message));
    return lines.join(u'\n');
}

// Returns to standby without a recap and, unlike stopSession, zeroes clock and alerts. A session
// whose clock ran is still reported as finished, which is why finishSession comes before the
// counters are cleared.
void FocusSessionStore::resetSession()
{
    finishSession(false);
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

// Prefers a running instance and launches the application only when there is none to bring
// forward. If the platform knows no location for the id either, nothing happens.
void FocusSessionStore::activateApp(const QString& bundleID)
{
    if (m_platform.activateRunningApplication(bundleID))
        return;
    if (const std::optional<QString> location = m_platform.applicationLocation(bundleID))
        m_platform.openApplication(*location);
}

void FocusSessionStore::closeRecap()
{
    // Closing leaves the request number alone, so a recap still being written fills in its text
    // afterwards.
    setRecapVisible(false);
    Q_EMIT recapVisibilityChanged(false);
}

// ---- The session clock ----

bool FocusSessionStore::isCountdownMode() const
{
    return m_targetDurationMinutes > 0;
}

qint64 FocusSessionStore::targetTotalSeconds() const
{
    // Widened to 64 bits before multiplying, so a large minute count cannot overflow; a negative
    // one becomes 0.
    return std::max<qint64>(qint64(m_targetDurationMinutes) * 60, 0);
}

// Returns 0 both for a finished countdown and for an open session, so callers have to check the
// length themselves.
qint64 FocusSessionStore::secondsRemaining() const
{
    if (m_targetDurationMinutes < 1)
        return 0;
    return std::max<qint64>(targetTotalSeconds() - m_secondsElapsed, 0);
}

// Share of the sprint that has passed: 375 of 1500 seconds give 0.25. It stays at 0 for an open
// session and is capped at 1.
double FocusSessionStore::timerProgress() const
{
    const qint64 total = targetTotalSeconds();
    if (m_targetDurationMinutes < 1 || total <= 0)
        return 0.0;
    return std::min(double(m_secondsElapsed) / double(total), 1.0);
}

// The reading for clock and log stamps. With 25 minutes set it is 1500 s in standby and 1490 s
// after ten ticks; an open session counts up, so it reads 10 s there.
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

// ---- App guardrail ----

bool FocusSessionStore::namesEqual(const QString& a, const QString& b) const
{
    // The collator ignores case, so "terminal" and "Terminal" are the same name.
    return m_collator.compare(a, b) == 0;
}

// Sorts an activation by a chain of checks whose order matters: primary application, companions,
// running pass, pending request, then the application just sent away. What passes them all is a
// detour and needs a reason. The active application is recorded even without a session, since
// coaching uses it.
void FocusSessionStore::handleAppActivated(const QString& name, const QString& bundleID)
{
    setActiveAppName(name);
    setActiveAppBundleID(bundleID);

    if (!m_sessionActive || bundleID.isEmpty() || m_systemIgnoredBundleIDs.contains(bundleID) ||
        bundleID == ProductInfo::bundleID)
        return;

    // The name counts as well, because a primary application typed in by hand may carry a made-up
    // id that the desktop never reports.
    if (bundleID == m_primaryAppBundleID || namesEqual(name, m_primaryAppName)) {
        // Without a mad face there is nothing to take back, and ordinary returns stay out of the
        // log.
        if (m_faceState == QuilbyState::mad) {
            setIslandTitle(u"Back on "_s + m_primaryAppName);
            setIslandSubtitle(m_goal);
            applyQuilbyState(QuilbyState::idle, false);
            logEvent(u"FOCUS"_s, u"Returned to primary app %1."_s.arg(m_primaryAppName), Tone::success);
        }
        return;
    }

    // Companions are let through without a pass and also calm a mad face, though no return to the
    // primary application is logged.
    if (m_claudeCodeEnabled && m_claudeCodeCompanionBundleIDs.contains(bundleID)) {
        if (m_faceState == QuilbyState::mad)
            applyQuilbyState(QuilbyState::idle, false);
        return;
    }

    // The pass is optional; when there is none, the comparison is false for every id.
    if (bundleID == m_tempAppBundleID)
        return;

    // The window manager hands focus back to this application when the panel closes; while
    // its reason is asked for or judged that is the same request, and asking again would
    // reopen a panel that the verdict no longer answers.
    if (bundleID == m_pendingAppBundleID)
        return;

    if (m_sentAwayBundleID) {
        if (bundleID == *m_sentAwayBundleID) {
            // Handed the focus back as the panel closed: the primary application still
            // has to come forward, and the user has already answered.
            activateApp(m_primaryAppBundleID);
            return;
        }
        // A different application came forward, so the hand-back is over and the declined one will
        // be asked about again.
        m_sentAwayTask.cancel();
        m_sentAwayBundleID.reset();
    }

    requestAppApproval(name, bundleID);
}

void FocusSessionStore::handleAppTerminated(const QString& bundleID)
{
    // Only a request still waiting for its reason ends here; one already being judged
    // gets its verdict.
    if (!m_isApprovalModalVisible || !m_pendingAppName || m_pendingAppBundleID != bundleID)
        return;
    // Copied because endPendingApproval clears the field before the log line needs the name.
    const QString name = *m_pendingAppName;
    endPendingApproval();
    applyQuilbyState(QuilbyState::idle, false);
    restoreIdleIslandText();
    logEvent(u"GUARDRAIL"_s, u"%1 closed before a reason was given."_s.arg(name), Tone::neutral);
}

// Remembers one application at a time; a later call replaces it and restarts the 1.5 s.
void FocusSessionStore::sendAwayFromDetour(const QString& bundleID)
{
    m_sentAwayBundleID = bundleID;
    m_sentAwayTask.cancel();
    m_sentAwayTask = m_scheduler.after(sentAwayGrace, this, [this] { m_sentAwayBundleID.reset(); });
}

void FocusSessionStore::requestAppApproval(const QString& appName, const QString& bundleID)
{
    // Must come before the pending fields are set, since startSession clears them along with the
    // panels.
    if (!m_sessionActive)
        startSession();
    setPendingAppName(appName);
    setPendingAppBundleID(bundleID);
    // A fresh number for each request, so a verdict still on its way for an earlier one can be
    // told apart from this one.
    m_pendingRequest = ++m_lastRequest;
    setApprovalModalVisible(true);
    setIslandTitle(u"Quilby is listening"_s);
    setIslandSubtitle(u"Why do you need to open %1?"_s.arg(appName));
    applyQuilbyState(QuilbyState::listening, false);
    Q_EMIT approvalPanelVisibilityChanged(true);
    logEvent(u"GUARDRAIL"_s, u"Quilby listening for reason before opening %1."_s.arg(appName), Tone::warn);
}

void FocusSessionStore::cancelAppApproval()
{
    // Reported as the user's own decision, with no reason, and only if a request was really
    // waiting.
    if (m_pendingAppName)
        Q_EMIT guardrailDecided({*m_pendingAppName, {}, GuardrailDecision::Verdict::declined, u"You"_s});
    const QString name = m_pendingAppName.value_or(u"app"_s);
    // Has to precede both the activation and endPendingApproval: the first may bounce the focus
    // straight back, the second clears the id read here.
    if (m_pendingAppBundleID)
        sendAwayFromDetour(*m_pendingAppBundleID);
    // The primary application is asked forward while the panel still holds the focus, so
    // the window manager has less reason to hand the focus back to the detour as it closes.
    activateApp(m_primaryAppBundleID);
    endPendingApproval();
    applyQuilbyState(QuilbyState::idle, false);
    restoreIdleIslandText();
    logEvent(u"STAYED"_s, u"Declined %1 — stayed focused in %2."_s.arg(name, m_primaryAppName), Tone::focus);
}

// A reason of nothing but spaces is ignored and the panel stays open. Otherwise the panel closes
// while the pending application is kept, so that it can take the focus during judging without
// being asked about again.
void FocusSessionStore::submitAppApproval(const QString& reason)
{
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty() || !m_pendingAppName || !m_pendingAppBundleID)
        return;
    // Copied for the answer, which comes later, when the pending fields may belong to another
    // request or be empty.
    const QString appName = *m_pendingAppName;
    const QString bundleID = *m_pendingAppBundleID;
    const quint64 request = m_pendingRequest;

    setApprovalModalVisible(false);
    Q_EMIT approvalPanelVisibilityChanged(false);
    setIslandTitle(u"Checking reason for %1..."_s.arg(appName));
    setIslandSubtitle(trimmed);
    applyQuilbyState(QuilbyState::thinking, false);

    // The verdict is applied whenever it arrives, even after the session ended.
    m_aiJudge->evaluateAppReason(
        m_aiBackend, m_goal, appName, trimmed, this,
        [this, request, appName, bundleID, trimmed, backend = m_aiBackend](const AIVerdict& verdict) {
            // Names the backend captured at submission, even if the user has picked another one
            // meanwhile.
            Q_EMIT guardrailDecided(
                {appName, trimmed,
                 verdict.approved ? GuardrailDecision::Verdict::approved : GuardrailDecision::Verdict::denied,
                 shortName(backend)});
            applyAppVerdict(verdict, request, appName, bundleID, trimmed);
        });
}

void FocusSessionStore::clearPendingApproval()
{
    setPendingAppName(std::nullopt);
    setPendingAppBundleID(std::nullopt);
    // Zero marks that no request is waiting.
    m_pendingRequest = 0;
}

void FocusSessionStore::endPendingApproval()
{
    clearPendingApproval();
    setApprovalModalVisible(false);
    Q_EMIT approvalPanelVisibilityChanged(false);
}

// Suppose request 4 is being judged when request 5 opens for another application. A denial of 4
// counts an alert and an approval grants its pass, and in both cases panel 5 stays open. If 5 asks
// for the same application, an approval of 4 closes it as well.
void FocusSessionStore::applyAppVerdict(const AIVerdict& verdict, quint64 request, const QString& appName,
                                        const QString& bundleID, const QString& reason)
{
    // A verdict answers the request it was asked for and no newer one, even one for the
    // same application: that one's panel stays open and its own submit still counts. Only
    // an approval also settles a newer request for the application it lets in.
    if (request == m_pendingRequest)
        clearPendingApproval();
    else if (verdict.approved && m_isApprovalModalVisible && m_pendingAppBundleID == bundleID)
        endPendingApproval();
    if (verdict.approved) {
        // There is one pass at a time, so this replaces an earlier one. Its reason is also what
        // the judge gets when a video tab is checked during the detour.
        setTempAppName(appName);
        setTempAppBundleID(bundleID);
        setTempReason(reason);
        setIslandTitle(u"Approved: "_s + appName);
        setIslandSubtitle(verdict.feedback.isEmpty() ? reason : verdict.feedback);
        applyQuilbyState(QuilbyState::happy, true);
        Q_EMIT stickyNoteVisibilityChanged(true);
        logEvent(u"APPROVED"_s, u"Opened %1 with sticky note: \"%2\""_s.arg(appName, reason), Tone::focus);
        activateApp(bundleID);
    } else {
        setDistractionAlerts(m_distractionAlerts + 1);
        setIslandTitle(u"Hold up — off-task!"_s);
        setIslandSubtitle(verdict.feedback.isEmpty() ? u"Doesn't match your current goal."_s : verdict.feedback);
        // No settling here: a denial stays visible on the face until something else changes it.
        applyQuilbyState(QuilbyState::mad, false);
        logEvent(u"DENIED"_s, u"Quilby blocked %1: %2"_s.arg(appName, verdict.feedback), Tone::alert);
        // Set before the primary application is called forward, so a focus that jumps back to the
        // denied one is recognized and not asked about again.
        sendAwayFromDetour(bundleID);
        activateApp(m_primaryAppBundleID);
    }
}

void FocusSessionStore::completeTempAppPass()
{
    if (!m_tempAppName || !m_tempAppBundleID)
        return;
    // Copies are needed because endTemporaryPass empties the fields, while the steps below still
    // use them.
    const TempAppHandoffMode mode = m_handoffMode;
    const QString appName = *m_tempAppName;
    const QString bundleID = *m_tempAppBundleID;
    endTemporaryPass();
    Q_EMIT stickyNoteVisibilityChanged(false);

    // The user's handoff mode decides whether the detour is closed or merely hidden; the island
    // and log use the matching verb.
    if (mode == TempAppHandoffMode::quit)
        m_platform.quitRunningApplication(bundleID);
    else
        m_platform.hideRunningApplication(bundleID);
    activateApp(m_primaryAppBundleID);

    const QString verb = mode == TempAppHandoffMode::quit ? u"Quit"_s : u"Hid"_s;
    setIslandTitle(u"%1 %2 → Back on %3"_s.arg(verb, appName, m_primaryAppName));
    setIslandSubtitle(u"Clean handoff! Resuming focus session."_s);
    applyQuilbyState(QuilbyState::happy, true);
    logEvent(u"COMPLETED"_s,
             u"Checked off sticky note, %1 %2, returned to %3."_s.arg(verb.toLower(), appName, m_primaryAppName),
             Tone::success);
}

void FocusSessionStore::completeMilestone()
{
    // During a detour the finished task is the sticky note's, so it ends the pass and no milestone
    // is logged.
    if (m_tempAppName) {
        completeTempAppPass();
        return;
    }
    setIslandTitle(u"Milestone Completed!"_s);
    setIslandSubtitle(u"Great focus streak in "_s + m_primaryAppName);
    applyQuilbyState(QuilbyState::happy, true);
    logEvent(u"MILESTONE"_s, u"Completed milestone in %1."_s.arg(m_primaryAppName), Tone::success);
}

// ---- Browser guardrail ----

void FocusSessionStore::handleBrowserTabUpdate(const QString& url, const QString& title, const QString& appName)
{
    // Recorded with or without a session, because coaching passes the address on.
    setActiveBrowserURL(url);
    if (!title.isEmpty())
        setActiveWindowTitle(title);
    if (!m_sessionActive || url.isEmpty())
        return;

    // The blocked entries were lowercased by normalizedDomains, so the address has to be as well.
    const QString lowered = url.toLower();
    const bool blocked = std::any_of(m_domainsToMatch.cbegin(), m_domainsToMatch.cend(),
                                     [&](const QString& domain) { return lowered.contains(domain); });
    if (blocked) {
        const Scheduler::TimePoint now = m_scheduler.now();
        // Both address and time must match. Another blocked address alerts at once, even one
        // second after the last.
        if (url == m_lastDistractionURL && m_lastDistractionTime &&
            now - *m_lastDistractionTime < distractionRepeatInterval)
            return;
        // Noted before the judge is asked, so a repeated report of the same tab within 12 s does
        // not start a second check.
        m_lastDistractionURL = url;
        m_lastDistractionTime = now;

        // A non-empty reason means a pass is running. Local rules get no second look, and the tab
        // is then treated like any other blocked one.
        if (lowered.contains(youtubeDomain) && m_aiBackend != AIBackend::localRulesOnly && !m_tempReason.isEmpty()) {
            requestTabVerification(url, title);
            return;
        }
        Q_EMIT guardrailDecided({url, {}, GuardrailDecision::Verdict::blocked, u"Blocked domains"_s});
        const QString source = hostOf(url).value_or(url);
        triggerDistractionAlert(source, title.isEmpty() ? source : title);
        return;
    }

    // A tab that is not blocked matters only as the way out of a mad face; otherwise it changes
    // neither face nor log.
    if (m_faceState != QuilbyState::mad)
        return;
    // Forgotten so that going back to the same blocked address alerts at once, even within the 12
    // s.
    m_lastDistractionURL.clear();
    setIslandTitle(u"Back on track"_s);
    setIslandSubtitle(!title.isEmpty() ? title : hostOf(url).value_or(appName));
    applyQuilbyState(QuilbyState::idle, false);
    logEvent(u"TAB"_s, u"Navigated back to on-task tab: "_s + (title.isEmpty() ? url : title), Tone::success);
}

// Asks the judge about one tab, passing both the goal and the reason given for the detour. The
// thinking face stays until the answer.
void FocusSessionStore::requestTabVerification(const QString& url, const QString& title)
{
    setIslandTitle(u"Checking if tab fits your goal..."_s);
    setIslandSubtitle(title.isEmpty() ? url : title);
    applyQuilbyState(QuilbyState::thinking, false);

    m_aiJudge->evaluateBrowserTab(
        m_aiBackend, m_goal, m_tempReason, url, title, this,
        [this, url, title, reason = m_tempReason, backend = m_aiBackend](const AIVerdict& verdict) {
            Q_EMIT guardrailDecided(
                {url, reason,
                 verdict.approved ? GuardrailDecision::Verdict::approved : GuardrailDecision::Verdict::denied,
                 shortName(backend)});
            if (verdict.approved) {
                setIslandTitle(u"On-task tab verified"_s);
                setIslandSubtitle(verdict.feedback.isEmpty() ? title : verdict.feedback);
                // Goes to idle without restoring the resting text, so the verdict stays readable
                // on the island.
                applyQuilbyState(QuilbyState::idle, false);
                logEvent(u"VERIFIED"_s, u"AI approved tab \"%1\": %2"_s.arg(title, verdict.feedback), Tone::success);
            } else {
                // A rejected tab ends in the same alert as a blocked one, with the judge's
                // feedback as detail or else the title.
                triggerDistractionAlert(hostOf(url).value_or(url),
                                        verdict.feedback.isEmpty() ? title : verdict.feedback);
            }
        });
}

// Common end of a blocked and a rejected tab. It raises the alert count that finishSession and the
// recap report, and the face stays mad because no settling is asked for.
void FocusSessionStore::triggerDistractionAlert(const QString& source, const QString& detail)
{
    setDistractionAlerts(m_distractionAlerts + 1);
    setIslandTitle(u"Tab Switch Distraction Detected!"_s);
    setIslandSubtitle(u"Off-task: %1 — return to %2"_s.arg(detail, m_primaryAppName));
    applyQuilbyState(QuilbyState::mad, false);
    logEvent(u"DISTRACTION"_s, u"Off-task tab \"%1\" (%2). Quilby turned Mad red!"_s.arg(source, detail), Tone::alert);
}

// ---- Coaching ----

void FocusSessionStore::requestUnstickCoaching()
{
    // One nudge at a time. The judge answers exactly once even if its tool fails, so the flag is
    // sure to be lowered again.
    if (m_isGeneratingUnstick)
        return;
    setGeneratingUnstick(true);
    setUnstickMessage({});
    setIslandTitle(u"Quilby is thinking..."_s);
    setIslandSubtitle(u"Finding your fastest next move"_s);
    applyQuilbyState(QuilbyState::thinking, false);

    // With "None" as the active name there is no application to describe, so the primary one
    // stands in.
    const QString activeApp = m_activeAppName == u"None" ? m_primaryAppName : m_activeAppName;
    m_aiJudge->generateUnstickNudge(m_aiBackend, m_goal, activeApp, m_activeWindowTitle, m_activeBrowserURL, this,
                                    [this](const QString& text) {
                                        setGeneratingUnstick(false);
                                        setUnstickMessage(text);
                                        setIslandTitle(u"Quilby Coaching Nudge"_s);
                                        setIslandSubtitle(text);
                                        // Not settled automatically, as that would end the face
                                        // after 1.8 s; the hold below allows 7 s.
                                        applyQuilbyState(QuilbyState::speaking, false);
                                        logEvent(u"COACH"_s, text, Tone::focus);
                                        // Hold the speaking face for the nudge; a later nudge restarts the hold.
                                        m_unstickHoldTask.cancel();
                                        m_unstickHoldTask = m_scheduler.after(unstickSpeakingHold, this, [this] {
                                            // Another event may have taken over the face in the
                                            // meantime, and its text must not be overwritten.
                                            if (m_faceState != QuilbyState::speaking)
                                                return;
                                            applyQuilbyState(QuilbyState::idle, false);
                                            restoreIdleIslandText();
                                        });
                                    });
}

// ---- Installed-application catalogue ----

void FocusSessionStore::refreshInstalledApps()
{
    // Builds the picker's list from installed and running applications, sorts it, and makes sure a
    // primary application is chosen.
    QList<InstalledAppOption> options;
    QSet<QString> seen;
    const auto collect = [&](const QList<InstalledAppOption>& found) {
        for (const InstalledAppOption& option : found) {
            // The first entry with an id wins and entries without one are dropped, since the id is
            // what later lookups go by.
            if (!option.id.isEmpty() && !seen.contains(option.id)) {
                seen.insert(option.id);
                options.append(option);
            }
        }
    };
    // Installed applications are collected first, so their entries take precedence over running
    // ones with the same id.
    collect(m_platform.installedApplications());
    collect(m_platform.runningApplications());

    const auto priority = [](const QString& name) {
        // The position in the list is the rank: "Claude" gets 0, "Terminal" 1, and a name not
        // listed there 11, behind all the others.
        const qsizetype index = priorityAppNames.indexOf(name);
        return index < 0 ? priorityAppNames.size() : index;
    };
    std::stable_sort(options.begin(), options.end(), [&](const InstalledAppOption& a, const InstalledAppOption& b) {
        const qsizetype pa = priority(a.name);
        const qsizetype pb = priority(b.name);
        if (pa != pb)
            return pa < pb;
        // Equal ranks, which means mostly the unlisted names, are ordered alphabetically without
        // regard to case.
        return m_collator.compare(a.name, b.name) < 0;
    });
    setAvailableApps(options);

    const bool primaryListed = std::any_of(options.cbegin(), options.cend(), [this](const InstalledAppOption& option) {
        return option.id == m_primaryAppBundleID;
    });
    // A choice found in the list is kept, and an empty list gives nothing to choose from.
    if (primaryListed || options.isEmpty())
        return;
    // The fallback is the first name containing "Claude" in the sorted list, or simply the first
    // entry.
    const auto claude = std::find_if(options.cbegin(), options.cend(), [](const InstalledAppOption& option) {
        return option.name.contains(u"Claude"_s, Qt::CaseInsensitive);
    });
    selectPrimaryApp(claude != options.cend() ? *claude : options.first());
}

void FocusSessionStore::selectPrimaryApp(const InstalledAppOption& app)
{
    setPrimaryAppBundleID(app.id);
    setPrimaryAppName(app.name);
}

void FocusSessionStore::selectCustomPrimaryAppName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // A typed name that matches a known application selects it with its real id, whatever the case
    // typed.
    for (const InstalledAppOption& option : std::as_const(m_availableApps)) {
        if (namesEqual(option.name, trimmed)) {
            selectPrimaryApp(option);
            return;
        }
    }
    setPrimaryAppName(trimmed);
    // An unknown name still needs an id: "My Editor" becomes "custom.my-editor". Activations are
    // then recognized by name.
    setPrimaryAppBundleID(u"custom."_s + trimmed.toLower().replace(u' ', u'-'));
}

// Tries the given path, then the catalogue entry with this id, then the platform's own lookup, and
// ends with the generic icon.
AppIcon FocusSessionStore::appIcon(const QString& bundleID, const QString& path) const
{
    // Checked on disk first, so a path that no longer exists falls through to the lookups by id.
    if (!path.isEmpty() && QFileInfo::exists(path))
        return m_platform.applicationIcon(path);
    for (const InstalledAppOption& option : m_availableApps) {
        if (option.id == bundleID)
            return m_platform.applicationIcon(option.path);
    }
    if (const std::optional<QString> location = m_platform.applicationLocation(bundleID))
        return m_platform.applicationIcon(*location);
    return AppIcon{};
}
