#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QHash>
#include <QObject>

#include "core/Scheduler.h"
#include "core/TodaysFocus.h"
#include "history/HistoryDatabase.h"

class FocusSessionStore;
struct FinishedSession;
struct GuardrailDecision;

// Keeps the store's sessions and guardrail decisions in the history database, and today's
// totals for the popover and the recap.
//
// Nothing is written on the way to a panel: what happens is queued, and written a moment
// later in one transaction, off the path of whatever showed it. The database failing never
// stops Quilby: one warning, and it carries on without a history.
class SessionHistory final : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    static constexpr Scheduler::Duration writeDelay{250};

    // $XDG_DATA_HOME/quilby/history.sqlite
    [[nodiscard]] static QString defaultPath();

    // store and scheduler must outlive this object. clock gives the wall-clock time that is
    // recorded; sessions are timed by it, never by the scheduler.
    SessionHistory(FocusSessionStore& store, Scheduler& scheduler, const QString& databasePath,
                   Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);
    // A session still running when Quilby quits is recorded as stopped there; everything
    // waiting is written.
    ~SessionHistory() override;
    Q_DISABLE_COPY_MOVE(SessionHistory)

    // Opens the database and counts today. False (after one warning) when there is no
    // history to keep; Quilby works on without.
    bool open();
    [[nodiscard]] bool isOpen() const { return m_database.isOpen(); }
    [[nodiscard]] const TodaysFocus& today() const { return m_today; }
    // Counts today again from the database when the day has changed since.
    void refreshToday();

    // Writes what is queued now.
    void flush();
    [[nodiscard]] qsizetype pendingChanges() const { return m_pending.size(); }
    // Queues one decision as the store reports it (what the store's signal calls).
    void recordDecision(const GuardrailDecision& decision);

private:
    void sessionStarted(quint64 serial);
    void sessionFinished(const FinishedSession& session);
    void recapWritten(quint64 serial, const QString& text);
    void queue(HistoryDatabase::Change change);
    void countToday();
    void scheduleMidnight();

    struct Running
    {
        QString key;
        QDateTime started;
    };

    FocusSessionStore& m_store;
    Scheduler& m_scheduler;
    Clock m_clock;
    HistoryDatabase m_database;
    TodaysFocus m_today;
    QDate m_todayDate;
    TaskHandle m_pendingWrite;
    TaskHandle m_midnight;
    QList<HistoryDatabase::Change> m_pending;
    // The sessions started and not yet recorded, by the store's serial.
    QHash<quint64, Running> m_running;
    // The keys of the recorded sessions whose recap may still come, by serial; the most
    // recent few are enough.
    QHash<quint64, QString> m_recorded;
    // The session decisions belong to now; empty outside a session.
    QString m_currentKey;
    bool m_toldWriteFailure = false;
};
