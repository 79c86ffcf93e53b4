// The history's file: damage moved aside, the layout updated from version 1, a file from
// a newer Quilby left alone, and what `quilby history` prints from it.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "history/HistoryDatabase.h"
#include "history/HistoryReport.h"

using namespace Qt::StringLiterals;
using Verdict = GuardrailDecision::Verdict;

namespace {

// Runs SQL as another program would, on a connection of its own.
bool runScript(const QString& databasePath, const QString& script)
{
    bool ok = true;
    {
        // The inner block destroys db and query before removeDatabase() runs; Qt warns that a
        // connection is still in use while a copy of it or a query on it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"script"_s);
        db.setDatabaseName(databasePath);
        ok = db.open();
        QSqlQuery query(db);
        // The SQLite driver runs one statement per exec(), hence the split. It knows nothing of
        // quoting, so a semicolon inside a string literal or a comment would cut a statement in
        // two.
        for (const QString& statement : script.split(u';')) {
            QString trimmed;
            for (const QString& line : statement.split(u'\n')) {
                // Whole-line comments are dropped, so a piece that holds nothing else counts as
                // empty and is skipped.
                if (!line.trimmed().startsWith(u"--"))
                    trimmed += line + u'\n';
            }
            if (!trimmed.trimmed().isEmpty() && !query.exec(trimmed)) {
                qWarning("%s: %s", qPrintable(trimmed), qPrintable(query.lastError().text()));
                // The loop goes on after a failure, so one run logs each statement that fails.
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"script"_s);
    return ok;
}

// Reads SQLite's user_version over a separate connection, so the number comes from the file and
// not from the HistoryDatabase under test. A database that never set it gives 0; -1 means the
// query returned no row.
int layoutVersion(const QString& databasePath)
{
    int version = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"version"_s);
        db.setDatabaseName(databasePath);
        db.open();
        QSqlQuery query(u"PRAGMA user_version"_s, db);
        if (query.next())
            version = query.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"version"_s);
    return version;
}

// Turns an ISO time ending in Z into the same moment in local time, so the expected values hold in
// any time zone.
QDateTime utc(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toLocalTime();
}

// Focused time equals the span from start to end. The fields not set here, such as completed,
// alerts, recap and decisions, keep their defaults until a test changes them.
RecordedSession aSession(const QString& key, const QDateTime& started, qint64 seconds)
{
    RecordedSession session;
    session.key = key;
    session.started = started;
    session.ended = started.addSecs(seconds);
    session.goal = u"Finish chapter 3"_s;
    session.primaryAppName = u"Writer"_s;
    session.primaryAppBundleID = u"writer"_s;
    session.plannedMinutes = 25;
    session.focusedSeconds = seconds;
    return session;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test and data row starts with an empty directory. The tests prepare history.sqlite through
// runScript(), raw bytes or a HistoryDatabase, open it, and then check both what the object
// reports and what is left on disk.
class TestHistoryDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    [[nodiscard]] QString path() const { return m_dir.filePath(u"history.sqlite"_s); }
    [[nodiscard]] QStringList movedAside() const
    {
        return QDir(m_dir.path()).entryList({u"history.sqlite.damaged-*"_s}, QDir::Files | QDir::Dirs);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Takes the database, anything written beside it and the moved-aside copies. The directory
        // has to be made again because QTemporaryDir creates it only once, on construction.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void sessionsAndDecisionsComeBackAsWritten()
    {
        HistoryDatabase db(path());
        QVERIFY2(db.openForWriting(), qPrintable(db.errorString()));
        QCOMPARE(db.movedAside(), std::nullopt);
        QCOMPARE(layoutVersion(path()), HistoryDatabase::schemaVersion);

        RecordedSession first = aSession(u"k1"_s, utc(u"2025-03-03T08:00:00Z"_s), 1500);
        // Japanese text, a dash and guillemets check that a goal survives storage unchanged.
        first.goal = u"Kapitel 3 schreiben — 第三章を書く, «vite»"_s;
        first.completed = true;
        RecordedSession open = aSession(u"k2"_s, utc(u"2025-03-03T10:00:00Z"_s), 5400);
        // Zero planned minutes stands for a session without a set length, which the report prints
        // as "open".
        open.plannedMinutes = 0;
        const RecordedSession::Decision detour{utc(u"2025-03-03T08:10:00Z"_s),
                                               {u"Firefox"_s, u"style guide"_s, Verdict::approved, u"agy"_s}};
        QVERIFY(db.write({HistoryDatabase::AddSession{first}, HistoryDatabase::AddSession{open},
                          HistoryDatabase::AddDecision{u"k1"_s, detour},
                          // Outside any session: kept, but listed with none.
                          HistoryDatabase::AddDecision{{}, detour}}));
        // The recap comes in a later write and finds its row by the session's key.
        QVERIFY(db.write({HistoryDatabase::SetRecap{u"k1"_s, u"Well done."_s}}));

        first.recap = u"Well done."_s;
        first.decisions = {detour};
        QCOMPARE(db.sessionsSince(utc(u"2025-03-03T00:00:00Z"_s)).value(), (QList<RecordedSession>{first, open}));
        // The limit of 09:00 leaves out the first session, which ran from 08:00 to 08:25.
        QCOMPARE(db.sessionsSince(utc(u"2025-03-03T09:00:00Z"_s)).value(), (QList<RecordedSession>{open}));
        const std::optional<HistoryDatabase::Totals> totals =
            db.totals(utc(u"2025-03-03T00:00:00Z"_s), utc(u"2025-03-04T00:00:00Z"_s));
        QCOMPARE(totals->sessions, 2);
        QCOMPARE(totals->focusedSeconds, qint64(1500 + 5400));
    }

    // keepHeader decides where the damage goes: in place of the whole file, or from byte 4096 on
    // in a real database.
    void aDamagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("keepHeader");

        QTest::newRow("not a database at all") << QByteArray("this was a shopping list\n").repeated(200) << false;
        // A sound header in front of pages of noise: only a check of the pages finds it.
        QByteArray noise;
        // The formula gives the same bytes on every run, beginning 7, 138, 18.
        for (int i = 0; i < 16384; ++i)
            noise += char((i * 131 + 7) % 251);
        QTest::newRow("damaged pages") << noise << true;
    }

    void aDamagedFileIsMovedAside()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, keepHeader);
        if (keepHeader) {
            // The block ends this object's life before the file is overwritten by hand below.
            HistoryDatabase db(path());
            QVERIFY(db.openForWriting());
            QList<HistoryDatabase::Change> many;
            // 400 rows take up far more than 4096 bytes, so the noise replaces stored data instead
            // of merely extending the file.
            for (int i = 0; i < 400; ++i)
                many << HistoryDatabase::AddSession{aSession(u"k%1"_s.arg(i), utc(u"2025-03-03T08:00:00Z"_s), i)};
            QVERIFY(db.write(many));
        }
        QFile file(path());
        // ReadWrite keeps the existing content, so the first 4096 bytes can stay as SQLite wrote
        // them; the other row empties the file explicitly.
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (keepHeader)
            file.seek(4096);
        else
            file.resize(0);
        file.write(damage);
        file.close();
        // Kept for comparison with the moved file, which must hold the damaged bytes unchanged.
        const QByteArray damaged = readAll(path());

        HistoryDatabase db(path());
        QVERIFY2(db.openForWriting(), qPrintable(db.errorString()));
        QVERIFY(db.movedAside().has_value());
        QVERIFY2(QRegularExpression(u"history\\.sqlite\\.damaged-\\d{8}-\\d{6}$"_s).match(*db.movedAside()).hasMatch(),
                 qPrintable(*db.movedAside()));
        QCOMPARE(movedAside().size(), 1);
        QCOMPARE(readAll(m_dir.filePath(movedAside().first())), damaged);
        // A new, empty history in its place, ready for the next session.
        QCOMPARE(db.sessionsSince(QDateTime::fromSecsSinceEpoch(0))->size(), 0);
        QVERIFY(db.write({HistoryDatabase::AddSession{aSession(u"new"_s, utc(u"2025-03-04T08:00:00Z"_s), 60)}}));
    }

    void readingNeverMovesAnythingAside()
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("garbage").repeated(1000));
        file.close();

        HistoryDatabase db(path());
        // Damage that makes openForWriting() start afresh must only make openForReading() fail,
        // with a message and with the file left in its place.
        QVERIFY(!db.openForReading());
        QVERIFY(!db.errorString().isEmpty());
        QVERIFY(movedAside().isEmpty());
        QVERIFY(QFile::exists(path()));
    }

    void aMissingFileIsNoHistoryYet()
    {
        HistoryDatabase db(path());
        QVERIFY(!db.openForReading());
        // The empty message is what tells a missing file from an unreadable one. The attempt to
        // read must not create the file either.
        QVERIFY(db.errorString().isEmpty());
        QVERIFY(!QFile::exists(path()));
    }

    void someoneElsesDatabaseIsMovedAside()
    {
        // A sound SQLite file, but with a table the history does not know and with user_version
        // still at SQLite's default of 0.
        QVERIFY(runScript(path(), u"CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES('soup')"_s));
        HistoryDatabase db(path());
        QVERIFY(db.openForWriting());
        QVERIFY(db.movedAside().has_value());
        QCOMPARE(layoutVersion(path()), HistoryDatabase::schemaVersion);
    }

    void aNewerLayoutIsLeftAlone()
    {
        // Version 7 is above the 2 that an updated file has. Opening must fail with a message, and
        // the byte comparison below shows that nothing in the file changed.
        QVERIFY(runScript(path(), u"CREATE TABLE sessions(x); PRAGMA user_version = 7"_s));
        const QByteArray before = readAll(path());
        HistoryDatabase db(path());
        QVERIFY(!db.openForWriting());
        QVERIFY2(db.errorString().contains(u"newer Quilby"_s), qPrintable(db.errorString()));
        QVERIFY(movedAside().isEmpty());
        QCOMPARE(readAll(path()), before);
    }

    // Opening for reading has to update the file too: both rows go through the same checks,
    // including the write at the end.
    void layoutOneIsUpdated_data()
    {
        QTest::addColumn<bool>("forWriting");
        QTest::newRow("by Quilby") << true;
        QTest::newRow("by quilby history") << false;
    }

    void layoutOneIsUpdated()
    {
        QFETCH(bool, forWriting);
        QFile fixture(QStringLiteral(QUILBY_HISTORY_V1_FIXTURE));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // The fixture is an SQL script replayed into a new file, so it is bound by the way
        // runScript() splits statements.
        QVERIFY(runScript(path(), QString::fromUtf8(fixture.readAll())));
        QCOMPARE(layoutVersion(path()), 1);

        HistoryDatabase db(path());
        QVERIFY2(forWriting ? db.openForWriting() : db.openForReading(), qPrintable(db.errorString()));
        QCOMPARE(db.movedAside(), std::nullopt);
        QCOMPARE(layoutVersion(path()), 2);

        const QList<RecordedSession> sessions = db.sessionsSince(QDateTime::fromSecsSinceEpoch(0)).value();
        QCOMPARE(sessions.size(), 2);
        const RecordedSession& morning = sessions.at(0);
        QCOMPARE(morning.started, utc(u"2024-03-04T08:00:00Z"_s));
        QCOMPARE(morning.ended, utc(u"2024-03-04T08:25:00Z"_s));
        QCOMPARE(morning.goal, u"Kapitel 3 schreiben"_s);
        QCOMPARE(morning.primaryAppName, u"Writer"_s);
        // No bundle identifier is known for this session, and it reads back as an empty string.
        QCOMPARE(morning.primaryAppBundleID, QString());
        QCOMPARE(morning.plannedMinutes, 25);
        QCOMPARE(morning.focusedSeconds, qint64(1500));
        QCOMPARE(morning.alerts, qint64(1));
        QVERIFY(morning.completed);
        QCOMPARE(morning.recap, u"Solid sprint. Next: the outline."_s);
        QCOMPARE(morning.decisions.size(), 1);
        QCOMPARE(morning.decisions.first().time, utc(u"2024-03-04T08:05:12Z"_s));
        QCOMPARE(morning.decisions.first().decision.subject, u"Firefox"_s);

        const RecordedSession& afternoon = sessions.at(1);
        QCOMPARE(afternoon.goal, u"第三章を書く"_s);
        QCOMPARE(afternoon.plannedMinutes, 0);
        QCOMPARE(afternoon.ended, utc(u"2024-03-04T13:52:30Z"_s));
        QVERIFY(!afternoon.completed);
        // A session without a recap gives nullopt, not an empty string.
        QCOMPARE(afternoon.recap, std::nullopt);
        QCOMPARE(afternoon.decisions.size(), 1);
        QCOMPARE(afternoon.decisions.first().decision.verdict, Verdict::blocked);
        // Keys must differ and not be empty after the update, because changes such as SetRecap and
        // AddDecision name their session by key.
        QVERIFY(morning.key != afternoon.key && !morning.key.isEmpty());

        // And the updated file takes new sessions.
        QVERIFY(db.write({HistoryDatabase::AddSession{aSession(u"k"_s, utc(u"2025-01-01T08:00:00Z"_s), 60)}}));
    }

    void theReportForPeopleAndPrograms()
    {
        // Built in local time because the table prints local clock times, so the expected rows
        // hold in any time zone.
        RecordedSession first = aSession(u"k1"_s, QDateTime(QDate(2025, 3, 3), QTime(9, 0)), 1500);
        // The goal holds a line break and an escape character. The table must turn the first into
        // a space and drop the second, which leaves the plain text "[31m", while the JSON must
        // give back the goal exactly.
        first.goal = u"Kapitel 3\nschreiben \x1b[31m— 第三章を書く"_s;
        first.primaryAppName = u"Visual Studio Code"_s;
        first.completed = true;
        first.alerts = 2;
        first.recap = u"Good."_s;
        first.decisions = {{QDateTime(QDate(2025, 3, 3), QTime(9, 5)),
                            {u"Slack"_s, u"reply \"now\""_s, Verdict::denied, u"Local Rules"_s}}};
        // 7384 seconds are 123 minutes and 4 seconds: the table shows 123:04, and 16:03 as the
        // end, the seconds cut off.
        RecordedSession open = aSession(u"k2"_s, QDateTime(QDate(2025, 3, 3), QTime(14, 0)), 7384);
        open.plannedMinutes = 0;
        open.goal.clear();

        const QString table = HistoryReport::table({first, open}, 7);
        const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(1), u"2025-03-03  09:00  09:25  25m       25:00       2  completed  "
                              "Kapitel 3 schreiben [31m— 第三章を書く — Visual Studio Code"_s);
        QCOMPARE(lines.at(2), u"2025-03-03  14:00  16:03  open     123:04       0  stopped    (no goal) — Writer"_s);
        // 1500 + 7384 = 8884 seconds, or 2 hours, 28 minutes and 4 seconds; the summary drops the
        // seconds.
        QCOMPARE(lines.at(3), u"2 sprints, 2h 28m focused in the last 7 days."_s);
        QVERIFY(!table.contains(QChar(0x1b)));
        // A span of one day is worded as "today", and without sessions this line is the whole
        // output.
        QCOMPARE(HistoryReport::table({}, 1), u"No sprints today.\n"_s);

        // Each object ends with a newline, so splitting two of them gives three parts, the last
        // one empty.
        const QList<QByteArray> json = HistoryReport::jsonLines({first, open}).split('\n');
        QCOMPARE(json.size(), 3);
        QVERIFY(json.last().isEmpty());
        const QJsonObject line = QJsonDocument::fromJson(json.first()).object();
        QCOMPARE(line.value(u"goal"_s).toString(), first.goal);
        // ISO 8601 with the offset: the same moment, read back anywhere.
        const QString start = line.value(u"start"_s).toString();
        // The offset depends on the machine's time zone, so the pattern takes any; parsing the
        // text back then shows that it names the right moment.
        QVERIFY2(QRegularExpression(u"^2025-03-03T09:00:00[+-]\\d\\d:\\d\\d$"_s).match(start).hasMatch(),
                 qPrintable(start));
        QCOMPARE(QDateTime::fromString(start, Qt::ISODate), first.started);
        QCOMPARE(line.value(u"plannedMinutes"_s).toInt(), 25);
        QCOMPARE(line.value(u"outcome"_s).toString(), u"completed"_s);
        QCOMPARE(line.value(u"recap"_s).toString(), u"Good."_s);
        const QJsonObject decision = line.value(u"decisions"_s).toArray().first().toObject();
        QCOMPARE(decision.value(u"reason"_s).toString(), u"reply \"now\""_s);
        QCOMPARE(decision.value(u"verdict"_s).toString(), u"denied"_s);
        const QJsonObject second = QJsonDocument::fromJson(json.at(1)).object();
        // isNull() is false for a key that is absent, so the key must be present with a JSON null.
        QVERIFY(second.value(u"plannedMinutes"_s).isNull());
        QVERIFY(second.value(u"recap"_s).isNull());
        QCOMPARE(second.value(u"focusedSeconds"_s).toInt(), 7384);
    }
};

QTEST_GUILESS_MAIN(TestHistoryDatabase)
#include "tst_history_database.moc"
