/*
 * Listens to the session store and turns its signals into queued database changes, which a short
 * timer writes together. A session gets its key when it starts, its decisions are queued under
 * that key while it runs, and the session itself is queued only when it ends, so decisions can
 * reach the database before their session does. Today's totals are kept in memory, raised as
 * sessions finish and counted again from the database when the day changes. open() has to come
 * first: until the database is open, queued changes are dropped.
 */
#include "history/SessionHistory.h"

#include <QStandardPaths>
#include <QUuid>

#include "core/FinishedSession.h"
#include "core/FocusSessionStore.h"
#include "core/GuardrailDecision.h"

using namespace Qt::StringLiterals;

namespace {

// How many finished sessions may still receive their recap; older answers are long lost.
constexpr qsizetype recapsAwaited = 8;

} // namespace

QString SessionHistory::defaultPath()
{
    // The generic location carries no application name, so the folder is added by hand.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/quilby/history.sqlite"_s;
}

SessionHistory::SessionHistory(FocusSessionStore& store, Scheduler& scheduler, const QString& databasePath, Clock clock,
                               QObject* parent)
    : QObject(parent), m_store(store), m_scheduler(scheduler), m_clock(std::move(clock)), m_database(databasePath)
{
    connect(&store, &FocusSessionStore::sessionStarted, this, &SessionHistory::sessionStarted);
    connect(&store, &FocusSessionStore::sessionFinished, this, &SessionHistory::sessionFinished);
    connect(&store, &FocusSessionStore::recapWritten, this, &SessionHistory::recapWritten);
    connect(&store, &FocusSessionStore::guardrailDecided, this, &SessionHistory::recordDecision);
    connect(&store, &FocusSessionStore::sessionActiveChanged, this, [this] {
        if (!m_store.sessionActive())
            m_currentKey.clear();
    });
}

SessionHistory::~SessionHistory()
{
    // Quitting ends the session: nothing of it is resumed at the next start.
    if (m_store.sessionActive() && m_store.secondsElapsed() > 0) {
        // The store is not asked for the serial here, so it is looked up through the current key.
        for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
            if (it->key != m_currentKey)
                continue;
            sessionFinished(FinishedSession{it.key(), m_store.goal(), m_store.primaryAppName(),
                                            m_store.primaryAppBundleID(), m_store.targetDurationMinutes(),
                                            m_store.secondsElapsed(), m_store.distractionAlerts(), false});
            // sessionFinished() has just taken this entry out of m_running, so the iterator must
            // not be used again.
            break;
        }
    }
    // The session recorded above is only queued so far; the flush writes it before the database
    // member is destroyed.
    m_midnight.cancel();
    flush();
}

bool SessionHistory::open()
{
    const bool opened = m_database.openForWriting();
    if (!opened) {
        qWarning("Quilby: history: %s cannot be kept (%s); Quilby works on without a history",
                 qPrintable(m_database.path()), qPrintable(m_database.errorString()));
    } else if (const std::optional<QString>& aside = m_database.movedAside()) {
        qWarning("Quilby: history: %s was damaged (%s); moved to %s and started afresh", qPrintable(m_database.path()),
                 qPrintable(m_database.errorString()), qPrintable(*aside));
    }
    // Runs after a failed open too: the totals then start at zero when none can be read, and the
    // midnight timer is armed either way.
    countToday();
    return opened;
}

void SessionHistory::countToday()
{
    // Sessions still in the queue would be missing from the database's count, and the totals set
    // below would lose them.
    flush();
    const QDateTime now = m_clock();
    m_todayDate = now.date();
    // The range is one calendar day and not a fixed 24 hours, so a day on which the clocks change
    // is counted at its own length.
    const QDateTime start = m_todayDate.startOfDay();
    if (const std::optional<HistoryDatabase::Totals> totals = m_database.totals(start, start.addDays(1))) {
        m_today.setSprintCount(totals->sessions);
        m_today.setFocusedSeconds(totals->focusedSeconds);
    } else {
        m_today.setSprintCount(0);
        m_today.setFocusedSeconds(0);
    }
    scheduleMidnight();
}

// The timer is armed again only through countToday(), so a call on an unchanged date leaves the
// timer as it is.
void SessionHistory::refreshToday()
{
    if (m_clock().date() != m_todayDate)
        countToday();
}

void SessionHistory::scheduleMidnight()
{
    m_midnight.cancel();
    const QDateTime now = m_clock();
    // At 23:59:30 this is 30000 ms, and the timer is set for 31000.
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
    // A second past, so the new day has surely begun by the clock that is asked.
    m_midnight =
        m_scheduler.after(Scheduler::Duration(std::max<qint64>(untilMidnight, 0) + 1000), [this] { refreshToday(); });
}

void SessionHistory::sessionStarted(quint64 serial)
{
    // The key is made at the start, not when the session is recorded, because decisions need it
    // while the session runs.
    const Running running{QUuid::createUuid().toString(QUuid::WithoutBraces), m_clock()};
    m_running.insert(serial, running);
    m_currentKey = running.key;
}

void SessionHistory::sessionFinished(const FinishedSession& session)
{
    const QDateTime ended = m_clock();
    // take() gives an empty Running for a serial that was never seen to start. The record then
    // gets a new key, and its start is reckoned back from the end: 1500 focused seconds ending at
    // 10:00 give 09:35.
    const Running running = m_running.take(session.serial);
    RecordedSession record;
    record.key = running.key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : running.key;
    record.started = running.started.isValid() ? running.started : ended.addSecs(-session.focusedSeconds);
    record.ended = ended;
    record.goal = session.goal;
    record.primaryAppName = session.primaryAppName;
    record.primaryAppBundleID = session.primaryAppBundleID;
    record.plannedMinutes = session.plannedMinutes;
    record.focusedSeconds = session.focusedSeconds;
    record.alerts = session.alerts;
    record.completed = session.completed;

    m_recorded.insert(session.serial, record.key);
    // The ninth entry pushes out the one with the smallest serial; a recap for that session is
    // then ignored by recapWritten().
    if (m_recorded.size() > recapsAwaited)
        m_recorded.remove(*std::min_element(m_recorded.keyBegin(), m_recorded.keyEnd()));

    // A session counts for the day it started, as in the database's totals: one begun at 23:50 and
    // finished after midnight does not add to the new day once that has been counted.
    if (record.started.date() == m_todayDate) {
        m_today.setSprintCount(m_today.sprintCount() + 1);
        m_today.setFocusedSeconds(m_today.focusedSeconds() + session.focusedSeconds);
    }
    queue(HistoryDatabase::AddSession{std::move(record)});
}

void SessionHistory::recapWritten(quint64 serial, const QString& text)
{
    // An unknown serial gives an empty key, and its recap is dropped.
    const QString key = m_recorded.value(serial);
    if (key.isEmpty())
        return;
    // Still waiting to be written: the recap goes in with the session.
    for (HistoryDatabase::Change& change : m_pending) {
        if (auto* add = std::get_if<HistoryDatabase::AddSession>(&change); add && add->session.key == key) {
            add->session.recap = text;
            return;
        }
    }
    queue(HistoryDatabase::SetRecap{key, text});
}

void SessionHistory::recordDecision(const GuardrailDecision& decision)
{
    queue(HistoryDatabase::AddDecision{m_currentKey, {m_clock(), decision}});
}

void SessionHistory::queue(HistoryDatabase::Change change)
{
    if (!m_database.isOpen())
        return;
    m_pending.append(std::move(change));
    // The delay runs from the first change and is not extended by later ones, so a steady stream
    // of changes cannot put off the write.
    if (!m_pendingWrite.isActive())
        m_pendingWrite = m_scheduler.after(writeDelay, [this] { flush(); });
}

void SessionHistory::flush()
{
    // flush() is also called directly, and the timer would otherwise still be running for a queue
    // already written.
    m_pendingWrite.cancel();
    if (m_pending.isEmpty())
        return;
    // A copy, because movedAside() returns a reference to the member that write() may change.
    // Comparing the two keeps a move already reported by open() from being reported again.
    const std::optional<QString> asideBefore = m_database.movedAside();
    // The queue is emptied before the write and not refilled if it fails, so failed changes are
    // not tried again.
    const QList<HistoryDatabase::Change> changes = std::exchange(m_pending, {});
    const bool written = m_database.write(changes);
    if (m_database.movedAside() != asideBefore && m_database.movedAside()) {
        qWarning("Quilby: history: %s was damaged; moved to %s and started afresh", qPrintable(m_database.path()),
                 qPrintable(*m_database.movedAside()));
    }
    if (!written && !m_toldWriteFailure) {
        qWarning("Quilby: history: cannot write to %s (%s); what happened meanwhile is not kept",
                 qPrintable(m_database.path()), qPrintable(m_database.errorString()));
    }
    // One warning covers a run of failures; a write that succeeds lets the next failure be
    // reported.
    m_toldWriteFailure = !written;
}
