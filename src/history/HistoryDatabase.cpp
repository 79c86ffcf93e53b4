/*
 * Keeps sessions and decisions in one SQLite file, through a Qt connection named for each object.
 * Opening checks the file and brings its tables to the current layout; after that, a batch of
 * changes goes in as one transaction, and sessions or totals come out by start time. A failed
 * statement leaves its text in m_error and, in m_lastErrorIsDamage, whether the file itself is at
 * fault. That flag steers recovery when writing: a damaged file is renamed and a fresh one
 * started, while other failures leave it in place. One of the open calls has to succeed before
 * reading or writing.
 */
#include "history/HistoryDatabase.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

const QString driver = u"QSQLITE"_s;

// SQLite's result codes for a file that is not, or no longer, a sound database.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;
constexpr int sqliteCannotOpen = 14;

// The driver reports the code as text, possibly an extended one whose low byte is the primary
// code: 267 & 0xff is 11, so it counts as corrupt. A busy database (5) or a text that is no number
// is not damage, which keeps the file from being moved aside.
bool isDamage(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == sqliteCorrupt || code == sqliteNotADatabase || code == sqliteCannotOpen);
}

// The layout of version 2, statement by statement.
const QStringList layout{
    uR"(CREATE TABLE sessions(
        id INTEGER PRIMARY KEY,
        session_key TEXT NOT NULL UNIQUE,
        started_ms INTEGER NOT NULL,
        ended_ms INTEGER NOT NULL,
        goal TEXT NOT NULL,
        primary_app TEXT NOT NULL,
        primary_app_id TEXT NOT NULL DEFAULT '',
        planned_minutes INTEGER,
        focused_seconds INTEGER NOT NULL,
        alerts INTEGER NOT NULL,
        outcome TEXT NOT NULL,
        recap TEXT))"_s,
    u"CREATE INDEX sessions_by_start ON sessions(started_ms)"_s,
    uR"(CREATE TABLE decisions(
        id INTEGER PRIMARY KEY,
        session_key TEXT,
        decided_ms INTEGER NOT NULL,
        subject TEXT NOT NULL,
        reason TEXT NOT NULL,
        verdict TEXT NOT NULL,
        judge TEXT NOT NULL))"_s,
    u"CREATE INDEX decisions_by_time ON decisions(decided_ms)"_s,
};

// From version 1: times were ISO 8601 text in UTC, sessions had no key and no application
// identifier, and decisions stood alone. Each decision joins the session it fell in.
const QStringList migration1To2{
    u"ALTER TABLE sessions RENAME TO sessions_v1"_s,
    u"ALTER TABLE decisions RENAME TO decisions_v1"_s,
    layout.at(0),
    layout.at(2),
    uR"(INSERT INTO sessions(id, session_key, started_ms, ended_ms, goal, primary_app, planned_minutes,
                            focused_seconds, alerts, outcome, recap)
        SELECT id, lower(hex(randomblob(16))),
               CAST(round((julianday(started) - 2440587.5) * 86400000) AS INTEGER),
               CAST(round((julianday(ended) - 2440587.5) * 86400000) AS INTEGER),
               goal, primary_app, planned_minutes, focused_seconds, alerts, outcome, recap
        FROM sessions_v1)"_s,
    uR"(INSERT INTO decisions(id, session_key, decided_ms, subject, reason, verdict, judge)
        SELECT d.id, NULL, CAST(round((julianday(d.decided) - 2440587.5) * 86400000) AS INTEGER),
               d.subject, d.reason, d.verdict, d.judge
        FROM decisions_v1 d)"_s,
    uR"(UPDATE decisions SET session_key =
            (SELECT s.session_key FROM sessions s
             WHERE decisions.decided_ms BETWEEN s.started_ms AND s.ended_ms
             ORDER BY s.started_ms DESC LIMIT 1))"_s,
    u"DROP TABLE sessions_v1"_s,
    u"DROP TABLE decisions_v1"_s,
    layout.at(1),
    layout.at(3),
};

qint64 msOf(const QDateTime& time)
{
    return time.toMSecsSinceEpoch();
}

// Local time through the zone's own rules, read once: the C library's local time looks
// at /etc/localtime again for every conversion, which a year of history pays for dearly.
QDateTime timeOf(qint64 ms)
{
    // Held for the life of the process, so a change of the system's zone shows only after a
    // restart.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

// sessionsSince() compares the stored text with "completed", so the two must change together, and
// rows already written keep the old word.
QString outcomeOf(bool completed)
{
    return completed ? u"completed"_s : u"stopped"_s;
}

// Qt's connection names are shared by the whole process, and adding a name again replaces the
// earlier connection. A fresh number keeps two objects on the same path apart.
int nextConnectionNumber()
{
    static int number = 0;
    return ++number;
}

} // namespace

HistoryDatabase::HistoryDatabase(QString path)
    : m_path(std::move(path)), m_connection(u"quilby-history-%1"_s.arg(nextConnectionNumber()))
{}

HistoryDatabase::~HistoryDatabase()
{
    close();
}

// The false keeps Qt from opening a closed connection as a side effect, so isOpen() can ask
// without changing anything.
QSqlDatabase HistoryDatabase::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool HistoryDatabase::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

// May be called at any time, also twice: without a registered connection it does nothing.
void HistoryDatabase::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The inner block destroys this copy before removeDatabase(), which would otherwise find
        // the connection still in use.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Always returns false, so a caller can record the error and leave in one statement. Call it
// before a rollback or another statement on the same query, since either may replace the error it
// reads.
bool HistoryDatabase::fail(const QSqlQuery& query, const QString& what)
{
    const QSqlError error = query.lastError();
    m_lastErrorIsDamage = isDamage(error);
    m_error = what + u": "_s + error.text();
    return false;
}

// Opens the file, creating the folder, the file and the tables where they are missing. A damaged
// file is moved aside and the open tried once more; a second failure is final.
bool HistoryDatabase::openForWriting()
{
    // Cleared on every call, so afterwards it names only a file that this open moved; write() has
    // to save its own value across the call.
    m_movedAside.reset();
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        m_error = u"Qt's SQLite driver is not installed"_s;
        return false;
    }
    const QFileInfo file(m_path);
    if (!QDir().mkpath(file.absolutePath())) {
        m_error = u"cannot create the folder "_s + file.absolutePath();
        return false;
    }
    Opened opened = open(true);
    if (opened == Opened::damaged) {
        if (!moveAside())
            return false;
        opened = open(true);
    }
    if (opened != Opened::ready)
        return false;
    // The history says where the user went and why: it is theirs alone.
    ::chmod(QFile::encodeName(m_path).constData(), 0600);
    return true;
}

// Never moves a file aside, but a file in layout 1 is still migrated, as that step does not depend
// on mayCreate.
bool HistoryDatabase::openForReading()
{
    m_error.clear();
    // SQLite would create a missing file on opening it, so its existence is checked first. This
    // case returns false with an empty m_error, which tells "no history yet" from a failure.
    if (!QFileInfo::exists(m_path))
        return false;
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        m_error = u"Qt's SQLite driver is not installed"_s;
        return false;
    }
    return open(false) == Opened::ready;
}

HistoryDatabase::Opened HistoryDatabase::open(bool mayCreate)
{
    // The connection name is reused, so an earlier connection has to go first; the flags below
    // then describe this attempt alone.
    close();
    m_error.clear();
    m_lastErrorIsDamage = false;
    m_empty = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
        db.setDatabaseName(m_path);
        // Quilby and `quilby history` may meet at the file; the one that comes second waits
        // a moment instead of failing.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=2000"_s);
        if (!db.open()) {
            m_lastErrorIsDamage = isDamage(db.lastError());
            m_error = u"cannot open: "_s + db.lastError().text();
            // A folder in the file's place is treated as damage too, so that openForWriting() can
            // move it out of the way.
            return QFileInfo(m_path).isDir() || m_lastErrorIsDamage ? Opened::damaged : Opened::failed;
        }
    }
    // The block above has ended, so no copy of the connection is left when close() removes it
    // here.
    if (!prepareLayout(mayCreate)) {
        const bool damaged = m_lastErrorIsDamage;
        close();
        return damaged ? Opened::damaged : Opened::failed;
    }
    return Opened::ready;
}

// Decides from the file's user_version what to do: the current version is ready, a higher one is
// refused, 0 is a new file or a foreign one, and 1 is migrated. Changes to the tables happen only
// under the write lock, after the version has been read again.
bool HistoryDatabase::prepareLayout(bool mayCreate)
{
    QSqlDatabase db = database();
    int version = 0;
    {
        // The block ends this query before BEGIN, so that no half-read statement stays active
        // during the layout change.
        QSqlQuery query(db);
        // Reading the first page finds a file that is not a database at all. Quilby checks
        // the pages too as it opens the file, so damage is moved aside before it writes;
        // a reader finds damage in what it reads.
        if (!query.exec(mayCreate ? u"PRAGMA quick_check"_s : u"PRAGMA schema_version"_s))
            return fail(query, u"cannot check"_s);
        // quick_check answers with one row "ok", or with rows that describe the problems, so
        // another first row means damage. schema_version only has to yield a row.
        if (!query.next() || (mayCreate && query.value(0).toString() != u"ok")) {
            m_lastErrorIsDamage = true;
            m_error = u"the database is damaged"_s;
            return false;
        }
        if (!query.exec(u"PRAGMA user_version"_s) || !query.next())
            return fail(query, u"cannot read the layout version"_s);
        version = query.value(0).toInt();
        // m_lastErrorIsDamage stays false here, so open() reports a plain failure and the newer
        // file is not moved aside.
        if (version > schemaVersion) {
            m_error =
                u"it was written by a newer Quilby (layout %1; this one knows %2)"_s.arg(version).arg(schemaVersion);
            return false;
        }
        // SQLite gives 0 to every database that never set a version. Counting the schema entries
        // tells a new file, which has none, from one that another program filled.
        if (version == 0) {
            if (!query.exec(u"SELECT count(*) FROM sqlite_master"_s) || !query.next())
                return fail(query, u"cannot read"_s);
            if (query.value(0).toInt() != 0) {
                // Tables, but not ours: somebody else's database at our path.
                m_lastErrorIsDamage = true;
                m_error = u"it is not a Quilby history"_s;
                return false;
            }
        }
        if (mayCreate) {
            // WAL lets a reader in while Quilby writes; NORMAL syncs at checkpoints rather
            // than at every commit, which WAL keeps safe against a crash of Quilby.
            if (!query.exec(u"PRAGMA journal_mode=WAL"_s) || !query.exec(u"PRAGMA synchronous=NORMAL"_s))
                return fail(query, u"cannot set up"_s);
        }
    }
    if (version == schemaVersion)
        return true;
    if (version == 0 && !mayCreate) {
        // A file with nothing in it yet: an empty history, left as it is.
        m_empty = true;
        return true;
    }

    // IMMEDIATE takes the write lock at once, so two processes never both update the layout.
    QSqlQuery query(db);
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return fail(query, u"cannot update the layout"_s);
    // Another process may have finished the update while this one waited for the lock. Going by
    // the version read earlier, createLayout() would then try to create tables that already exist.
    if (!query.exec(u"PRAGMA user_version"_s) || !query.next()) {
        fail(query, u"cannot read the layout version"_s);
        query.exec(u"ROLLBACK"_s);
        return false;
    }
    version = query.value(0).toInt();
    // Resets the statement that read the version, so it is no longer active while tables are
    // renamed and dropped.
    query.finish();
    // If the other process was first, neither function runs and the COMMIT below ends a
    // transaction without changes.
    const bool updated = version == schemaVersion || (version == 0 ? createLayout() : migrateFrom1());
    if (!updated) {
        query.exec(u"ROLLBACK"_s);
        return false;
    }
    if (!query.exec(u"COMMIT"_s))
        return fail(query, u"cannot update the layout"_s);
    return true;
}

// Runs inside the transaction that prepareLayout() began and stops at the first failing statement;
// the caller rolls back. The version is part of the same transaction, so a file never carries a
// new number with half-made tables.
bool HistoryDatabase::runLayoutSteps(const QStringList& statements, int version, const QString& what)
{
    QSqlQuery query(database());
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return fail(query, what);
    }
    if (!query.exec(u"PRAGMA user_version=%1"_s.arg(version)))
        return fail(query, what);
    return true;
}

bool HistoryDatabase::createLayout()
{
    return runLayoutSteps(layout, schemaVersion, u"cannot create the history"_s);
}

// The steps take the table and index statements from layout by position, so reordering that list
// changes the migration too. Old times go from Julian days to milliseconds: 2440587.5 is the Unix
// epoch and a day has 86400000 ms. Where sessions overlap, a decision joins the one that started
// last; one outside every session keeps a NULL key and is skipped by sessionsSince().
bool HistoryDatabase::migrateFrom1()
{
    return runLayoutSteps(migration1To2, 2, u"cannot update the history from layout 1"_s);
}

// Renames the file to its own path plus ".damaged-" and the local time to the second. On success
// the connection is closed and the path is free for a new file.
bool HistoryDatabase::moveAside()
{
    close();
    const QString aside = m_path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    // Kept so that the message can give both the damage and the failed rename.
    const QString why = m_error;
    if (!QFile::rename(m_path, aside) && !QDir().rename(m_path, aside)) {
        m_error = why + u"; and it cannot be moved aside"_s;
        return false;
    }
    // The journal belongs to the damaged file; a new database must not pick it up.
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s}) {
        // SQLite looks for these files under the database's name plus the suffix, so giving them
        // the new name keeps them paired with the moved file.
        if (QFile::exists(m_path + suffix))
            QFile::rename(m_path + suffix, aside + suffix);
    }
    m_movedAside = aside;
    return true;
}

// Returns true only when the whole batch is committed. A failure that is not damage changes
// nothing in the file and is left to the caller; damage leads to one more attempt in a new file.
bool HistoryDatabase::write(const QList<Change>& changes)
{
    if (!isOpen()) {
        m_error = u"the history is not open"_s;
        return false;
    }
    bool damaged = false;
    if (writeOnce(changes, &damaged))
        return true;
    if (!damaged)
        return false;
    // Damage found while writing: keep the damaged file for whoever wants it, and go on
    // in a fresh one.
    if (!moveAside())
        return false;
    // openForWriting() clears this member, so the name of the file moved here is carried over the
    // call.
    const std::optional<QString> aside = m_movedAside;
    if (!openForWriting())
        return false;
    m_movedAside = aside;
    // The first attempt did not commit, so the whole list is written again. The new file holds
    // this batch alone; earlier history stays in the file set aside.
    return writeOnce(changes, &damaged);
}

// Applies the changes in list order inside one transaction, so a failure at the third change also
// undoes the first two. The damaged flag tells write() whether a new file could help.
bool HistoryDatabase::writeOnce(const QList<Change>& changes, bool* damaged)
{
    QSqlDatabase db = database();
    // The error is recorded before the rollback, which could otherwise replace it.
    const auto failed = [&](const QSqlQuery& query, const QString& what) {
        fail(query, what);
        *damaged = m_lastErrorIsDamage;
        db.rollback();
        return false;
    };
    if (!db.transaction()) {
        m_lastErrorIsDamage = isDamage(db.lastError());
        *damaged = m_lastErrorIsDamage;
        m_error = u"cannot write: "_s + db.lastError().text();
        return false;
    }
    // The three statements are prepared once and reused for the batch. Values bind by position, so
    // the addBindValue() calls must keep the order of the placeholders; exec() starts the count
    // again for the next change.
    QSqlQuery addSession(db);
    // session_key is unique, so adding a key again replaces the whole earlier row, its recap
    // included.
    addSession.prepare(
        u"INSERT OR REPLACE INTO sessions(session_key, started_ms, ended_ms, goal, primary_app, primary_app_id, "
        "planned_minutes, focused_seconds, alerts, outcome, recap) "
        // An empty text may come as NULL; the columns hold empty texts instead.
        "VALUES(?, ?, ?, coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), ?, ?, ?, ?, ?)"_s);
    QSqlQuery setRecap(db);
    // A key that matches no session updates nothing and still succeeds, so a session has to be
    // added before its recap is set.
    setRecap.prepare(u"UPDATE sessions SET recap = coalesce(?, '') WHERE session_key = ?"_s);
    QSqlQuery addDecision(db);
    addDecision.prepare(u"INSERT INTO decisions(session_key, decided_ms, subject, reason, verdict, judge) "
                        "VALUES(?, ?, coalesce(?, ''), coalesce(?, ''), ?, coalesce(?, ''))"_s);

    for (const Change& change : changes) {
        if (const auto* add = std::get_if<AddSession>(&change)) {
            const RecordedSession& s = add->session;
            addSession.addBindValue(s.key);
            addSession.addBindValue(msOf(s.started));
            addSession.addBindValue(msOf(s.ended));
            addSession.addBindValue(s.goal);
            addSession.addBindValue(s.primaryAppName);
            addSession.addBindValue(s.primaryAppBundleID);
            // Values below 1 are stored as NULL and read back as 0; 25 stays 25.
            addSession.addBindValue(s.plannedMinutes >= 1 ? QVariant(s.plannedMinutes) : QVariant());
            addSession.addBindValue(s.focusedSeconds);
            addSession.addBindValue(s.alerts);
            addSession.addBindValue(outcomeOf(s.completed));
            // An absent recap is stored as NULL, which sessionsSince() reads back as no recap at
            // all.
            addSession.addBindValue(s.recap ? QVariant(*s.recap) : QVariant());
            if (!addSession.exec())
                return failed(addSession, u"cannot record a session"_s);
        } else if (const auto* recap = std::get_if<SetRecap>(&change)) {
            setRecap.addBindValue(recap->text);
            setRecap.addBindValue(recap->sessionKey);
            if (!setRecap.exec())
                return failed(setRecap, u"cannot record a recap"_s);
        } else if (const auto* decision = std::get_if<AddDecision>(&change)) {
            const RecordedSession::Decision& d = decision->decision;
            // A decision without a session gets a NULL key: it is kept in the table, but
            // sessionsSince() leaves it out.
            addDecision.addBindValue(decision->sessionKey.isEmpty() ? QVariant() : QVariant(decision->sessionKey));
            addDecision.addBindValue(msOf(d.time));
            addDecision.addBindValue(d.decision.subject);
            addDecision.addBindValue(d.decision.reason);
            addDecision.addBindValue(rawValue(d.decision.verdict));
            addDecision.addBindValue(d.decision.judge);
            if (!addDecision.exec())
                return failed(addDecision, u"cannot record a decision"_s);
        }
    }
    if (!db.commit()) {
        m_lastErrorIsDamage = isDamage(db.lastError());
        *damaged = m_lastErrorIsDamage;
        m_error = u"cannot write: "_s + db.lastError().text();
        // Ends the transaction that the failed commit may have left open, so the next write can
        // begin its own.
        db.rollback();
        return false;
    }
    return true;
}

// Returns sessions that started at or after since, oldest first. No value means the database is
// not open or a read failed; an empty list means there are none. Decisions are read with one
// second query and matched by key in memory, rather than with a query per session.
std::optional<QList<RecordedSession>> HistoryDatabase::sessionsSince(const QDateTime& since, Detail detail)
{
    if (!isOpen())
        return std::nullopt;
    if (m_empty)
        return QList<RecordedSession>{};
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Rows are read once from first to last, so Qt need not cache them for going back.
    query.setForwardOnly(true);
    query.prepare(u"SELECT session_key, started_ms, ended_ms, goal, primary_app, primary_app_id, planned_minutes, "
                  "focused_seconds, alerts, outcome, recap FROM sessions WHERE started_ms >= ? "
                  "ORDER BY started_ms, id"_s);
    query.addBindValue(msOf(since));
    if (!query.exec()) {
        fail(query, u"cannot read the sessions"_s);
        return std::nullopt;
    }
    QList<RecordedSession> sessions;
    QHash<QString, qsizetype> indexByKey;
    while (query.next()) {
        RecordedSession s;
        s.key = query.value(0).toString();
        s.started = timeOf(query.value(1).toLongLong());
        s.ended = timeOf(query.value(2).toLongLong());
        s.goal = query.value(3).toString();
        s.primaryAppName = query.value(4).toString();
        s.primaryAppBundleID = query.value(5).toString();
        s.plannedMinutes = query.value(6).isNull() ? 0 : query.value(6).toInt();
        s.focusedSeconds = query.value(7).toLongLong();
        s.alerts = query.value(8).toLongLong();
        // Any other text, not just "stopped", reads as not completed.
        s.completed = query.value(9).toString() == u"completed";
        if (!query.value(10).isNull())
            s.recap = query.value(10).toString();
        // The size before appending is the index the session is about to get, 0 for the first. Its
        // key has to be used before the move below.
        indexByKey.insert(s.key, sessions.size());
        sessions.append(std::move(s));
    }
    // The empty check also guards first() further down, which needs at least one session.
    if (sessions.isEmpty() || detail == Detail::sessions)
        return sessions;

    QSqlQuery decisions(db);
    decisions.setForwardOnly(true);
    decisions.prepare(u"SELECT session_key, decided_ms, subject, reason, verdict, judge FROM decisions "
                      "WHERE decided_ms >= ? AND session_key IS NOT NULL ORDER BY decided_ms, id"_s);
    // Starts at the first session found rather than at since, which spares reading decisions from
    // before it.
    decisions.addBindValue(msOf(sessions.first().started));
    if (!decisions.exec()) {
        fail(decisions, u"cannot read the decisions"_s);
        return std::nullopt;
    }
    while (decisions.next()) {
        const auto index = indexByKey.constFind(decisions.value(0).toString());
        // The decision belongs to a session that is not in the list, such as one that began before
        // since and was still running after it.
        if (index == indexByKey.cend())
            continue;
        const std::optional<GuardrailDecision::Verdict> verdict = verdictFromRawValue(decisions.value(4).toString());
        // An unknown verdict drops that one decision instead of failing the whole read.
        if (!verdict)
            continue;
        // The query is ordered by time, so appending leaves each session's decisions in order.
        sessions[*index].decisions.append(
            {timeOf(decisions.value(1).toLongLong()),
             {decisions.value(2).toString(), decisions.value(3).toString(), *verdict, decisions.value(5).toString()}});
    }
    return sessions;
}

// Counts by start time in the range from up to, but not including, to. A session starting exactly
// at to belongs to the next range, so adjoining days never count it twice, and one that runs past
// midnight counts in full for the day it began.
std::optional<HistoryDatabase::Totals> HistoryDatabase::totals(const QDateTime& from, const QDateTime& to)
{
    if (!isOpen())
        return std::nullopt;
    if (m_empty)
        return Totals{};
    QSqlQuery query(database());
    // sum() over no rows is NULL; coalesce turns it into 0, so an empty day gives 0 and 0.
    query.prepare(u"SELECT count(*), coalesce(sum(focused_seconds), 0) FROM sessions "
                  "WHERE started_ms >= ? AND started_ms < ?"_s);
    query.addBindValue(msOf(from));
    query.addBindValue(msOf(to));
    if (!query.exec() || !query.next()) {
        fail(query, u"cannot read today's sessions"_s);
        return std::nullopt;
    }
    return Totals{query.value(0).toInt(), query.value(1).toLongLong()};
}
