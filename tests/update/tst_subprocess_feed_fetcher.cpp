/*
 * Drives feed fetches that run in a child process and checks how each one ends: with the body,
 * with a reason for failure, or in silence after a cancel. Most tests aim the fetcher at a local
 * FeedServer, a missing path or another program, while two small observers record the end signals
 * and the child's process id. The observers hear only what is emitted after they attach, so they
 * must be in place before the event loop runs again. The last two tests start the helper program
 * directly and check its exit code and output.
 */
#include <cerrno>
#include <csignal>

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "FeedServer.h"
#include "update/SubprocessFeedFetcher.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;

namespace {

// The path comes from a macro that the build must define as a string literal, since QStringLiteral
// accepts nothing else.
const QString helper = QStringLiteral(QUILBY_UPDATE_FETCH);
// A child starts, connects and ends within this even on a loaded machine.
constexpr int childMs = 20000;

// The accented and Japanese characters take several bytes each in UTF-8, so the size used in the
// limit rows below is a count of bytes, not of characters.
const QByteArray feedBody = R"({"version":"99.0","url":"https://quilby.app/download/Quilby-99.0.deb",)"
                            R"("notes":"Nouveautés — 新機能: Fokus-Sitzungen"})";

// How one fetch ended, heard as the update checker hears it.
struct Outcome
{
    // The spies connect here, so an Outcome has to exist before fetch() is called; otherwise a
    // signal emitted from within fetch() would go unnoticed.
    explicit Outcome(const FeedFetcher& fetcher)
        : fetched(&fetcher, &FeedFetcher::fetched), failed(&fetcher, &FeedFetcher::failed)
    {}

    // Adding both signals makes 1 mean a single ending of either kind; a fetch that reported a
    // body and a failure would count 2.
    [[nodiscard]] int count() const { return int(fetched.size() + failed.size()); }
    [[nodiscard]] bool ended()
    {
        // The wait runs the event loop and returns at the first signal, or false after childMs. A
        // second, unwanted signal could still follow, so callers that care process events once
        // more before counting.
        return QTest::qWaitFor([this] { return count() > 0; }, childMs);
    }

    QSignalSpy fetched;
    QSignalSpy failed;
};

// The process id of the child that the fetch just started, once it runs. The fetcher keeps
// its child as a child object.
class ChildWatch
{
public:
    // findChild() yields null when there is no QProcess below the fetcher yet, so the tests build
    // the watch right after fetch(). With null, m_id stays 0 and started() times out with false.
    explicit ChildWatch(const FeedFetcher& fetcher) : m_process(fetcher.findChild<QProcess*>())
    {
        // The id is stored when the process starts because processId() returns 0 once it has
        // ended, and the tests need the id after that.
        if (m_process)
            QObject::connect(m_process, &QProcess::started, m_process, [this] { m_id = m_process->processId(); });
    }

    [[nodiscard]] bool started()
    {
        return QTest::qWaitFor([this] { return m_id > 0; }, childMs);
    }
    [[nodiscard]] qint64 id() const { return m_id; }

private:
    QProcess* m_process;
    qint64 m_id = 0;
};

// Signal 0 delivers nothing and just tests whether the id exists. An ended child that its parent
// has not yet reaped still exists, so true means killed and waited for as well.
[[nodiscard]] bool isGone(qint64 processId)
{
    return ::kill(pid_t(processId), 0) == -1 && errno == ESRCH;
}

} // namespace

class TestSubprocessFeedFetcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A child inherits this process's environment by default, so clearing the variables here,
    // before the first test, also clears them for the children.
    void initTestCase()
    {
        // The child must reach the test's server directly, whatever this machine's proxy.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void answersAsTheServerDid_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<bool>("received");

        const qsizetype limit = UpdateChecker::maxFeedBytes;
        QTest::newRow("the feed") << 200 << false << limit << true;
        // The limit is inclusive: with a body of N bytes, maxBytes N delivers it, and N - 1 in the
        // next row fails.
        QTest::newRow("the feed, exactly at the limit") << 200 << false << feedBody.size() << true;
        QTest::newRow("the feed, one byte over the limit") << 200 << false << feedBody.size() - 1 << false;
        QTest::newRow("no feed there") << 404 << false << limit << false;
        QTest::newRow("a server error") << 500 << false << limit << false;
        QTest::newRow("a body that never ends") << 200 << true << limit << false;
    }

    void answersAsTheServerDid()
    {
        QFETCH(int, status);
        QFETCH(bool, endless);
        QFETCH(qsizetype, maxBytes);
        QFETCH(bool, received);
        FeedServer server;
        if (endless)
            server.streamEndlessly();
        else
            server.respond(status, feedBody);
        SubprocessFeedFetcher fetcher(helper);
        Outcome outcome(fetcher);

        fetcher.fetch(server.feedUrl(), maxBytes);
        QCOMPARE(outcome.count(), 0); // never from within fetch()
        QVERIFY(outcome.ended());
        // One more pass of the event loop gives a surplus signal the chance to arrive before the
        // count must be exactly 1.
        QCoreApplication::processEvents();
        QCOMPARE(outcome.count(), 1);
        if (received)
            QCOMPARE(outcome.fetched.first().first().toByteArray(), feedBody);
        else
            QVERIFY(!outcome.failed.first().first().toString().isEmpty());
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().contains("User-Agent: Quilby/"));
        // This rules out a fetch that failed early for another reason: the server had already sent
        // more than the limit.
        if (endless)
            QVERIFY(server.streamedBytes() > UpdateChecker::maxFeedBytes);
    }

    void aMissingProgramFailsLater()
    {
        SubprocessFeedFetcher fetcher(u"/nonexistent/quilby-update-fetch"_s);
        Outcome outcome(fetcher);
        fetcher.fetch(QUrl(u"https://quilby.app/linux/version.json"_s), UpdateChecker::maxFeedBytes);
        QCOMPARE(outcome.count(), 0);
        QVERIFY(outcome.ended());
        QCOMPARE(outcome.failed.size(), 1);
        QCOMPARE(outcome.fetched.size(), 0);

        // The fetcher is ready for the next fetch.
        fetcher.fetch(QUrl(u"https://quilby.app/linux/version.json"_s), UpdateChecker::maxFeedBytes);
        // The spy keeps the first failure, so the second fetch brings the total to 2.
        QTRY_COMPARE_WITH_TIMEOUT(outcome.failed.size(), 2, childMs);
    }

    // The update check's deadline cancels a fetch the server never answers: the child goes
    // at once, and its connection with it.
    void cancelEndsTheChild()
    {
        FeedServer server;
        server.stayQuiet();
        SubprocessFeedFetcher fetcher(helper);
        Outcome outcome(fetcher);
        fetcher.fetch(server.feedUrl(), UpdateChecker::maxFeedBytes);
        ChildWatch child(fetcher);
        QVERIFY(child.started());
        // Waiting for the request makes sure that the cancel meets a child with an open
        // connection, not one still starting up.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, childMs);

        fetcher.cancel();
        // No event loop runs between cancel() and this check, so the child has to be ended and
        // reaped by the time cancel() returns.
        QVERIFY(isGone(child.id()));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, childMs);
        QCoreApplication::processEvents();
        QCOMPARE(outcome.count(), 0);
        // A cancel with no fetch in flight must be harmless.
        fetcher.cancel();
    }

    // Cancelled before its child even started, the child never starts.
    void cancelAtOnceStartsNothing()
    {
        SubprocessFeedFetcher fetcher(helper);
        Outcome outcome(fetcher);
        fetcher.fetch(QUrl(u"https://quilby.app/linux/version.json"_s), UpdateChecker::maxFeedBytes);
        fetcher.cancel();
        QCoreApplication::processEvents();
        // Both outcomes pass here: no process object left at all, or one that is not running.
        for (const QProcess* process : fetcher.findChildren<QProcess*>())
            QCOMPARE(process->state(), QProcess::NotRunning);
        QCOMPARE(outcome.count(), 0);
    }

    void theFetcherTakesItsChildAlong()
    {
        FeedServer server;
        server.stayQuiet();
        qint64 child = 0;
        {
            // The block ends the fetcher's life. The check right after it needs the destructor
            // itself to end and reap the child, and the id is copied out because the watch dies
            // here too.
            SubprocessFeedFetcher fetcher(helper);
            fetcher.fetch(server.feedUrl(), UpdateChecker::maxFeedBytes);
            ChildWatch watch(fetcher);
            QVERIFY(watch.started());
            QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, childMs);
            child = watch.id();
        }
        QVERIFY(isGone(child));
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, childMs);
    }

    // A child that writes without end is stopped once it passes the limit, not read on.
    void aChildThatNeverStopsWritingIsEnded()
    {
        const QString yes = QStandardPaths::findExecutable(u"yes"_s);
        QVERIFY2(!yes.isEmpty(), "coreutils' yes is not installed");
        SubprocessFeedFetcher fetcher(yes);
        Outcome outcome(fetcher);
        fetcher.fetch(QUrl(u"https://quilby.app/linux/version.json"_s), UpdateChecker::maxFeedBytes);
        ChildWatch child(fetcher);

        QVERIFY(outcome.ended());
        QCOMPARE(outcome.failed.size(), 1);
        QCOMPARE(outcome.failed.first().first().toString(),
                 u"the feed is larger than %1 bytes"_s.arg(UpdateChecker::maxFeedBytes));
        // This must come before isGone(): with an id of 0, kill() would address the test's own
        // process group instead of a child.
        QVERIFY(child.id() > 0);
        QVERIFY(isGone(child.id()));
    }

    void theHelperRefusesAnythingButOneWebAddress_data()
    {
        QTest::addColumn<QStringList>("arguments");

        QTest::newRow("nothing") << QStringList();
        QTest::newRow("a file") << QStringList{u"file:///etc/passwd"_s};
        QTest::newRow("ftp") << QStringList{u"ftp://quilby.app/version.json"_s};
        QTest::newRow("no host") << QStringList{u"https://"_s};
        QTest::newRow("not an address") << QStringList{u"not an address"_s};
        QTest::newRow("two addresses") << QStringList{u"https://quilby.app/a"_s, u"https://quilby.app/b"_s};
    }

    void theHelperRefusesAnythingButOneWebAddress()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(helper, arguments);
        QVERIFY(process.waitForFinished(childMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 2 stands for wrong arguments, while a fetch that was tried and failed exits
        // with 1, as the next test shows.
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(), "usage: quilby-update-fetch http[s]://HOST/PATH\n"_ba);
    }

    void theHelperSaysWhyInOneLine()
    {
        FeedServer server;
        server.respond(404, "Not found"_ba);
        QProcess process;
        process.start(helper, {server.feedUrl().toString()});
        // qWaitFor() keeps this thread's event loop turning while the child runs, which
        // waitForFinished() would block; a server driven by that loop can then answer.
        QVERIFY(QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, childMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 u"quilby-update-fetch: cannot fetch %1: the server answered 404\n"_s.arg(server.feedUrl().toString()));
    }
};

QTEST_GUILESS_MAIN(TestSubprocessFeedFetcher)
#include "tst_subprocess_feed_fetcher.moc"
