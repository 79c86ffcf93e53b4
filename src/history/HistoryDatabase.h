#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "history/RecordedSession.h"

class QSqlDatabase;
class QSqlQuery;

// The sprint history in one SQLite file, through one connection that this object owns.
// Every change is a transaction; the file runs in WAL mode, so `quilby history` can read
// while Quilby writes. The layout carries a version (SQLite's user_version), and an older
// layout is brought up to date when the file is opened.
class HistoryDatabase final
{
public:
    // The layout this build writes. 1 kept times as text and did not tie decisions to
    // their sessions; 2 keeps milliseconds since the epoch and a key per session.
    static constexpr int schemaVersion = 2;

    // What one transaction writes.
    struct AddSession
    {
        RecordedSession session;
    };
    struct SetRecap
    {
        QString sessionKey;
        QString text;
    };
    struct AddDecision
    {
        // The session it was made in; nothing outside a session.
        QString sessionKey;
        RecordedSession::Decision decision;
    };
    using Change = std::variant<AddSession, SetRecap, AddDecision>;

    struct Totals
    {
        int sessions = 0;
        qint64 focusedSeconds = 0;
    };

    explicit HistoryDatabase(QString path);
    ~HistoryDatabase();
    Q_DISABLE_COPY_MOVE(HistoryDatabase)

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const QString& errorString() const { return m_error; }

    // For Quilby itself: opens the file, creating it and its folder, and updating an older
    // layout. A file that cannot be opened or is damaged is moved aside (its name gets
    // ".damaged-" and the time) and a new one started; movedAside() then says where.
    // False, with errorString(), when there is no history to be had (a folder that cannot
    // be written, a layout from a newer Quilby, no SQLite driver).
    [[nodiscard]] bool openForWriting();
    // For reading it elsewhere: never creates or moves anything. False when the file does
    // not exist (errorString() empty) or cannot be read (errorString() says why).
    [[nodiscard]] bool openForReading();
    [[nodiscard]] const std::optional<QString>& movedAside() const { return m_movedAside; }

    // Writes the changes in one transaction. False, with errorString(), when it failed;
    // then nothing of them was written. A file found damaged while writing is moved aside
    // and the changes written into a fresh one.
    [[nodiscard]] bool write(const QList<Change>& changes);

    enum class Detail { sessions, withDecisions };
    // The sessions started since then, oldest first, with their decisions if asked.
    [[nodiscard]] std::optional<QList<RecordedSession>> sessionsSince(const QDateTime& since,
                                                                      Detail detail = Detail::withDecisions);
    // How many sessions started in [from, to), and their focused time.
    [[nodiscard]] std::optional<Totals> totals(const QDateTime& from, const QDateTime& to);

private:
    enum class Opened { ready, damaged, failed };

    [[nodiscard]] Opened open(bool mayCreate);
    [[nodiscard]] bool prepareLayout(bool mayCreate);
    [[nodiscard]] bool createLayout();
    [[nodiscard]] bool migrateFrom1();
    // Runs the statements, then marks the file as of that layout version.
    [[nodiscard]] bool runLayoutSteps(const QStringList& statements, int version, const QString& what);
    [[nodiscard]] bool moveAside();
    [[nodiscard]] bool writeOnce(const QList<Change>& changes, bool* damaged);
    void close();
    [[nodiscard]] QSqlDatabase database() const;
    bool fail(const QSqlQuery& query, const QString& what);

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_lastErrorIsDamage = false;
    // Opened for reading, a file with no layout yet: nothing recorded.
    bool m_empty = false;
    std::optional<QString> m_movedAside;
};
