/*
 * Checks the update checker from the fetched feed to the status, the alert and the opened
 * download. Most tests use a fake fetcher answered by hand and a scheduler whose clock moves only
 * when told, so deadlines and intervals are exact and need no real waiting. A second fixture joins
 * the checker to the network fetcher and a local HTTP server, and the last tests drive that
 * fetcher alone. Expected alerts are built by helpers that repeat the user-visible texts word for
 * word, so a change of wording has to be made here too.
 */
#include <functional>
#include <memory>
#include <optional>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeFeedFetcher.h"
#include "FeedServer.h"
#include "ManualScheduler.h"
#include "core/ProductInfo.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/UpdateChecker.h"
#include "update/network/NetworkFeedFetcher.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Kind = UpdateStatus::Kind;

// QCOMPARE calls this to print a value when a comparison fails, and frees the result with
// delete[], which is why it comes from qstrdup().
char* toString(const UpdateStatus& status)
{
    // The kind's number is the index, so the names must stay in the order of UpdateStatus::Kind,
    // and a new kind needs an entry here.
    static constexpr const char* names[] = {"idle", "checking", "upToDate", "available", "failed"};
    QByteArray text = names[int(status.kind())];
    if (const auto& release = status.release())
        text += "(" + release->version.toUtf8() + ", " + release->url.toUtf8() + ")";
    return qstrdup(text.constData());
}

// Gives failed alert comparisons a readable one-line JSON form, again allocated for QCOMPARE to
// free.
char* toString(const UpdateAlert& alert)
{
    return qstrdup(QJsonDocument(QJsonObject{{u"message"_s, alert.messageText},
                                             {u"informative"_s, alert.informativeText},
                                             {u"buttons"_s, QJsonValue::fromVariant(alert.buttons)}})
                       .toJson(QJsonDocument::Compact)
                       .constData());
}

namespace {

// This has to stay above ProductInfo::version, or the rows that expect an offer would find the
// product up to date.
const QString newerVersion = u"99.0"_s;
const QString downloadAddress = u"https://quilby.app/Quilby-99.0.dmg"_s;
const QString installHint = u"\n\nDownload the new release, quit Quilby, then install it in place of the old one."_s;

// The default for notes is a JSON null, not an absent value: feed(newerVersion) contains
// "notes":null. To leave the key out, a caller has to pass QJsonValue::Undefined.
QByteArray feed(const QString& version, const QString& url = downloadAddress, const QJsonValue& notes = {})
{
    QJsonObject object{{u"version"_s, version}, {u"url"_s, url}};
    if (!notes.isUndefined())
        object.insert(u"notes"_s, notes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The notes part sits between the current version and the install hint and brings its own leading
// blank line, so an empty one leaves no gap. The order of the buttons matters, because the alert's
// answer is an index into them: 0 downloads, 1 is "Later".
UpdateAlert offerAlert(const QString& version, const QString& notesPart = {})
{
    return UpdateAlert{u"Quilby "_s + version + u" is available"_s,
                       u"You have version "_s + ProductInfo::version + u"."_s + notesPart + installHint,
                       {u"Download Update"_s, u"Later"_s}};
}

UpdateAlert upToDateAlert()
{
    return UpdateAlert{
        u"Quilby is up to date"_s, u"You have the latest version ("_s + ProductInfo::version + u")."_s, {}};
}

UpdateAlert failureAlert()
{
    return UpdateAlert{u"Couldn't check for updates"_s, u"Check your internet connection and try again."_s, {}};
}

class RecordingAlerts final : public UpdateAlertPresenter
{
public:
    // The alert is recorded first, then onShow plays what happens while it is up, and answer is
    // read last, so onShow may still change it. The checker's own call is still on the stack
    // meanwhile, as with a real modal alert.
    int runModal(const UpdateAlert& alert) override
    {
        shown.append(alert);
        if (onShow)
            onShow();
        return answer;
    }

    QList<UpdateAlert> shown;
    // What the user does while the alert is up.
    std::function<void()> onShow;
    // "Later" unless a test says otherwise.
    int answer = 1;
};

class RecordingOpener final : public DownloadOpener
{
public:
    void openInBrowser(const QUrl& address) override { opened.append(address); }

    QList<QUrl> opened;
};

const QUrl feedAddress(u"https://quilby.app/linux/version.json"_s);
// The rows with example.com count as foreign because that host is not in this set.
const QSet<QString> downloadHosts{u"quilby.app"_s, u"github.com"_s};

// What every checker here has besides its fetcher: virtual time, a temporary settings file
// and recording stand-ins for the alerts and the browser.
struct Surroundings
{
    // The directory comes before the settings because their file path is taken from it.
    // Destruction runs the other way round, so the settings write their file before the directory
    // is removed.
    QTemporaryDir dir;
    ManualScheduler scheduler;
    QSettings settings{dir.filePath(u"quilby.conf"_s), QSettings::IniFormat};
    RecordingAlerts alerts;
    RecordingOpener opener;
};

// A checker whose every fetch the test answers by hand.
struct Fixture : Surroundings
{
    Fixture() : checker(makeChecker(settings)) {}

    // The settings are a parameter so that a test can replace the checker with one that reads the
    // file through another QSettings, as after a restart.
    [[nodiscard]] std::unique_ptr<UpdateChecker> makeChecker(QSettings& settingsFile)
    {
        return std::make_unique<UpdateChecker>(scheduler, fetcher, settingsFile, alerts, opener,
                                               UpdateFeed{feedAddress, downloadHosts});
    }

    // A check, answered with the body or, without one, failed.
    [[nodiscard]] bool runCheck(bool userInitiated, const std::optional<QByteArray>& body)
    {
        checker->check(userInitiated);
        if (checker->status().kind() != Kind::checking || !fetcher.isFetching())
            return false;
        if (body)
            fetcher.answer(*body);
        else
            fetcher.fail();
        return checker->status().kind() != Kind::checking;
    }

    // The fetcher must stay above the checker: the constructor's initializer for the checker
    // already uses it, and the checker, destroyed first, may still cancel a fetch on it.
    FakeFeedFetcher fetcher;
    std::unique_ptr<UpdateChecker> checker;
};

// A checker that fetches over HTTP, in this process, from a local feed server.
struct HttpFixture : Surroundings
{
    // Waits, boundedly, for the check in flight to end.
    [[nodiscard]] bool runCheck(bool userInitiated)
    {
        // The check has to be under way as soon as check() returns; only its end is waited for.
        // That wait uses real time, while the scheduler's virtual clock stands still, so no
        // deadline can end the check.
        checker.check(userInitiated);
        return checker.status().kind() == Kind::checking &&
               QTest::qWaitFor([this] { return checker.status().kind() != Kind::checking; });
    }

    // The order of these three matters: the checker's initializer takes the server's address and
    // the fetcher, so both must exist before it.
    FeedServer server;
    NetworkFeedFetcher fetcher{scheduler, UpdateChecker::requestTimeout};
    UpdateChecker checker{scheduler, fetcher, settings, alerts, opener, UpdateFeed{server.feedUrl(), downloadHosts}};
};

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The feed server is on this machine: no proxy from the environment may stand between.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    // Each row pairs a body with the way the check was begun. The rows show that this choice does
    // not change the status, just the alerts: a newer release is offered either way, while "up to
    // date" and a failure are told only to a user who asked.
    void checkOutcome_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("body");
        QTest::addColumn<bool>("userInitiated");
        QTest::addColumn<UpdateStatus>("status");
        QTest::addColumn<QList<UpdateAlert>>("alerts");

        const UpdateStatus newer = UpdateStatus::available(Release{newerVersion, downloadAddress, std::nullopt});
        const QList<UpdateAlert> offer{offerAlert(newerVersion)};
        const QList<UpdateAlert> upToDate{upToDateAlert()};
        const QList<UpdateAlert> failure{failureAlert()};
        const QList<UpdateAlert> none;
        using Body = std::optional<QByteArray>;

        QTest::newRow("newer, background") << Body(feed(newerVersion)) << false << newer << offer;
        QTest::newRow("newer, asked") << Body(feed(newerVersion)) << true << newer << offer;
        // github.com is in downloadHosts, so this release may be offered although the feed comes
        // from another host.
        const QString codeHost = u"https://github.com/quilby/quilby/releases/download/v99.0/Quilby.dmg"_s;
        QTest::newRow("newer on the code host")
            << Body(feed(newerVersion, codeHost)) << false
            << UpdateStatus::available(Release{newerVersion, codeHost, {}}) << offer;
        QTest::newRow("same version, background")
            << Body(feed(ProductInfo::version)) << false << UpdateStatus::upToDate() << none;
        QTest::newRow("same version, asked")
            << Body(feed(ProductInfo::version)) << true << UpdateStatus::upToDate() << upToDate;
        // Versions are compared by their parts, not as text: if the product were at 1.2, then
        // 1.2.0 would be the same version and not a newer one.
        QTest::newRow("same version with a trailing zero")
            << Body(feed(ProductInfo::version + u".0"_s)) << true << UpdateStatus::upToDate() << upToDate;
        QTest::newRow("older, asked") << Body(feed(u"0.0.1"_s)) << true << UpdateStatus::upToDate() << upToDate;

        // A newer release that may not be opened is never mentioned.
        QTest::newRow("newer over http, background")
            << Body(feed(newerVersion, u"http://quilby.app/Quilby.dmg"_s)) << false << UpdateStatus::upToDate() << none;
        QTest::newRow("newer over http, asked") << Body(feed(newerVersion, u"http://quilby.app/Quilby.dmg"_s)) << true
                                                << UpdateStatus::upToDate() << upToDate;
        QTest::newRow("newer on a foreign host, asked") << Body(feed(newerVersion, u"https://example.com/Quilby.dmg"_s))
                                                        << true << UpdateStatus::upToDate() << upToDate;

        // An empty Body makes runCheck() fail the fetch. The "empty" row below differs: there the
        // fetch succeeds with zero bytes, which cannot be parsed as a feed.
        QTest::newRow("not fetched, background") << Body() << false << UpdateStatus::failed() << none;
        QTest::newRow("not fetched, asked") << Body() << true << UpdateStatus::failed() << failure;
        QTest::newRow("empty") << Body(QByteArray()) << true << UpdateStatus::failed() << failure;
        QTest::newRow("not JSON, background")
            << Body("<html>hello</html>"_ba) << false << UpdateStatus::failed() << none;
        QTest::newRow("not JSON, asked") << Body("<html>hello</html>"_ba) << true << UpdateStatus::failed() << failure;
        QTest::newRow("not an object") << Body("[\"99.0\"]"_ba) << true << UpdateStatus::failed() << failure;
        QTest::newRow("version is a number") << Body("{\"version\":99,\"url\":\"https://quilby.app/Quilby.dmg\"}"_ba)
                                             << true << UpdateStatus::failed() << failure;
        // Notes may be null, but a value of another type than text spoils the whole feed, even
        // with a good version and address.
        QTest::newRow("notes are a number")
            << Body(feed(newerVersion, downloadAddress, 3)) << true << UpdateStatus::failed() << failure;

        // JSON allows blanks after the object, so padding changes the length and nothing else. If
        // the limit were 1000 bytes and the feed 80, 920 blanks would be added; one more then tips
        // it over.
        QByteArray atLimit = feed(newerVersion);
        atLimit += QByteArray(UpdateChecker::maxFeedBytes - atLimit.size(), ' ');
        QTest::newRow("body exactly at the limit") << Body(atLimit) << false << newer << offer;
        // Whatever the fetcher was told, a longer body is no feed.
        QTest::newRow("body one byte over the limit")
            << Body(atLimit + ' ') << true << UpdateStatus::failed() << failure;
    }

    void checkOutcome()
    {
        QFETCH(std::optional<QByteArray>, body);
        QFETCH(bool, userInitiated);
        QFETCH(UpdateStatus, status);
        QFETCH(QList<UpdateAlert>, alerts);

        Fixture f;
        QVERIFY(f.runCheck(userInitiated, body));
        // Comparing with a one-element list checks two things at once: the address went to the
        // fetcher unchanged, and it was fetched just once.
        QCOMPARE(f.fetcher.fetches, QList<QUrl>{feedAddress});
        QCOMPARE(f.fetcher.maxBytes, UpdateChecker::maxFeedBytes);
        QCOMPARE(f.checker->status(), status);
        // For a status without a release both sides are empty, so an up-to-date or failed checker
        // must not offer one by this route either.
        QCOMPARE(f.checker->availableRelease(), status.release());
        QCOMPARE(f.alerts.shown, alerts);
        // The recorded alerts answer "Later" by default, so even the rows with an offer must not
        // open a download.
        QVERIFY(f.opener.opened.isEmpty());
    }

    void offerText_data()
    {
        QTest::addColumn<QJsonValue>("notes");
        QTest::addColumn<QString>("notesPart");

        // Undefined leaves the key out of the feed, whereas the next two rows send null and an
        // empty text. All three must give an offer without a gap where notes would stand.
        QTest::newRow("no notes") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("null notes") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("empty notes") << QJsonValue(u""_s) << QString();
        QTest::newRow("notes") << QJsonValue(u"Calmer island.\nFewer nudges."_s)
                               << u"\n\nCalmer island.\nFewer nudges."_s;
        // The notes must arrive in the alert neither interpreted nor escaped.
        QTest::newRow("markup stays text")
            << QJsonValue(u"<b>bold</b> <a href='x'>link</a>"_s) << u"\n\n<b>bold</b> <a href='x'>link</a>"_s;
    }

    void offerText()
    {
        QFETCH(QJsonValue, notes);
        QFETCH(QString, notesPart);

        Fixture f;
        QVERIFY(f.runCheck(true, feed(newerVersion, downloadAddress, notes)));
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{offerAlert(newerVersion, notesPart)});
    }

    void downloadButtonOpensTheRelease_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<QUrl>>("opened");

        QTest::newRow("Download Update") << 0 << QList<QUrl>{QUrl(downloadAddress)};
        QTest::newRow("Later") << 1 << QList<QUrl>();
        // An alert closed without a button answers -1, which must act like "Later"; only index 0
        // opens the download.
        QTest::newRow("closed") << -1 << QList<QUrl>();
    }

    void downloadButtonOpensTheRelease()
    {
        QFETCH(int, pressed);
        QFETCH(QList<QUrl>, opened);

        Fixture f;
        f.alerts.answer = pressed;
        QVERIFY(f.runCheck(false, feed(newerVersion)));
        QCOMPARE(f.opener.opened, opened);
    }

    void openDownloadNeedsAnAvailableRelease()
    {
        Fixture f;
        f.checker->openDownload();
        QVERIFY(f.opener.opened.isEmpty());

        // A newer release on a foreign host leaves the status up to date, so there is still
        // nothing to open.
        QVERIFY(f.runCheck(false, feed(newerVersion, u"https://example.com/Quilby.dmg"_s)));
        f.checker->openDownload();
        QVERIFY(f.opener.opened.isEmpty());

        // The alert shown during this check is answered with "Later", so the address recorded
        // below comes from openDownload() alone.
        QVERIFY(f.runCheck(false, feed(newerVersion)));
        f.checker->openDownload();
        QCOMPARE(f.opener.opened, QList<QUrl>{QUrl(downloadAddress)});

        // Once a later check fails, the earlier release is no longer offered.
        QVERIFY(f.runCheck(false, std::nullopt));
        f.checker->openDownload();
        // The count stays at 1 from the successful call before, so this last call opened nothing.
        QCOMPARE(f.opener.opened.size(), 1);
    }

    void backgroundChecksOfferEachVersionOnce()
    {
        Fixture f;
        QVERIFY(f.runCheck(false, feed(newerVersion)));
        QCOMPARE(f.alerts.shown.size(), 1);
        // The version is stored once it has been offered, although the user answered "Later". That
        // is what keeps the next background check quiet.
        QCOMPARE(f.settings.value(UpdateChecker::promptedVersionKey), newerVersion);

        QVERIFY(f.runCheck(false, feed(newerVersion)));
        // Only the alert is held back: the status still names the release, so it can be opened
        // without a new prompt.
        QCOMPARE(f.checker->status().kind(), Kind::available);
        QCOMPARE(f.alerts.shown.size(), 1);

        // Asking always offers.
        QVERIFY(f.runCheck(true, feed(newerVersion)));
        QCOMPARE(f.alerts.shown.size(), 2);
        QCOMPARE(f.alerts.shown.last(), offerAlert(newerVersion));

        // The offered version is remembered across runs.
        f.checker.reset();
        QSettings reopened(f.settings.fileName(), QSettings::IniFormat);
        f.checker = f.makeChecker(reopened);
        QVERIFY(f.runCheck(false, feed(newerVersion)));
        QCOMPARE(f.checker->status().kind(), Kind::available);
        QCOMPARE(f.alerts.shown.size(), 2);

        // A later version is offered again, once.
        QVERIFY(f.runCheck(false, feed(u"99.1"_s)));
        QVERIFY(f.runCheck(false, feed(u"99.1"_s)));
        QCOMPARE(f.alerts.shown.size(), 3);
        QCOMPARE(f.alerts.shown.last(), offerAlert(u"99.1"_s));
        QCOMPARE(reopened.value(UpdateChecker::promptedVersionKey), u"99.1"_s);
    }

    void checksNeverOverlap()
    {
        Fixture f;
        QSignalSpy statusChanges(f.checker.get(), &UpdateChecker::statusChanged);

        f.checker->check(true);
        f.checker->check(true);
        f.checker->check(false);
        // While a check is in flight, further calls are dropped whoever makes them: they neither
        // queue another fetch nor cancel the running one, and the single answer gives a single
        // alert.
        QCOMPARE(f.fetcher.fetches.size(), 1);
        f.fetcher.answer(feed(ProductInfo::version));
        QCOMPARE(f.fetcher.cancels, 0);
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{upToDateAlert()});
        QCOMPARE(statusChanges.size(), 2); // checking, then upToDate
    }

    // The alert of one check is up, in its own event loop, when the user asks again.
    void aCheckMayStartWhileTheLastOneIsAnswered()
    {
        Fixture f;
        // The new check begins inside the first one's alert, and so inside the answer() call
        // below. The first check must therefore be over before its alert goes up, and must not
        // touch the status after the alert returns, or it would overwrite the checking state of
        // the second.
        f.alerts.onShow = [&f] { f.checker->check(true); };
        f.checker->check(true);
        f.fetcher.answer(feed(ProductInfo::version));
        QCOMPARE(f.checker->status(), UpdateStatus::checking());
        QCOMPARE(f.fetcher.fetches.size(), 2);
        QCOMPARE(f.scheduler.pendingCount(), 1); // the new check's deadline
        // Without this, the alert of the second answer would start a third check and the status
        // would not settle.
        f.alerts.onShow = nullptr;
        f.fetcher.answer(feed(newerVersion));
        QCOMPARE(f.checker->status().kind(), Kind::available);
        QCOMPARE(f.alerts.shown, (QList<UpdateAlert>{upToDateAlert(), offerAlert(newerVersion)}));
    }

    void unansweredRequestTimesOut()
    {
        Fixture f;
        f.checker->check(true);

        // The two steps pin the deadline to the millisecond: still checking 1 ms before
        // requestTimeout, failed exactly on it.
        f.scheduler.advance(UpdateChecker::requestTimeout - 1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::checking());
        f.checker->check(true); // dropped, silently
        QVERIFY(f.alerts.shown.isEmpty());

        f.scheduler.advance(1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::failed());
        // One alert, for the first check, which the user asked for; the dropped request in between
        // adds none of its own.
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{failureAlert()});
        // The fetch is given up, not left to answer later.
        QCOMPARE(f.fetcher.cancels, 1);
        QVERIFY(!f.fetcher.isFetching());
        QCOMPARE(f.fetcher.fetches.size(), 1);

        // The next check starts afresh, with a deadline of its own.
        QVERIFY(f.runCheck(false, feed(ProductInfo::version)));
        QCOMPARE(f.checker->status(), UpdateStatus::upToDate());
        // An answered check must take its deadline off the scheduler, or it would fire later with
        // no check to end.
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void startChecksNowThenEverySixHours()
    {
        Fixture f;
        f.checker->start();
        QCOMPARE(f.checker->status(), UpdateStatus::idle()); // the first check waits for the event loop
        QVERIFY(f.fetcher.fetches.isEmpty());
        // This turns the real event loop while virtual time stands still, so the first check must
        // not depend on the scheduler's clock.
        QTRY_COMPARE(f.fetcher.fetches.size(), 1);
        f.fetcher.answer(feed(ProductInfo::version));
        QCOMPARE(f.checker->status(), UpdateStatus::upToDate());

        // Nothing may happen at 6 h - 1 ms, and the next millisecond starts the second check. The
        // third follows after another 6 h, so the interval repeats rather than firing once.
        f.scheduler.advance(6h - 1ms);
        QCOMPARE(f.fetcher.fetches.size(), 1);
        f.scheduler.advance(1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::checking());
        f.fetcher.answer(feed(ProductInfo::version));

        f.scheduler.advance(6h);
        QCOMPARE(f.fetcher.fetches.size(), 3);
        f.fetcher.answer(feed(ProductInfo::version));
        QCOMPARE(f.checker->status(), UpdateStatus::upToDate());
        QVERIFY(f.alerts.shown.isEmpty()); // background checks that find nothing stay silent
    }

    void destroyedCheckerStaysSilent()
    {
        Fixture f;
        f.checker->start();
        // The checker goes before the event loop has run, so its first check is still waiting. The
        // events processed below would start that check if it outlived its checker.
        f.checker.reset();
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCoreApplication::processEvents();
        QVERIFY(f.fetcher.fetches.isEmpty());

        // A check in flight when the checker goes is abandoned without a word.
        f.checker = f.makeChecker(f.settings);
        f.checker->check(true);
        // Destroying the checker in mid-flight has to cancel the fetch and drop the deadline,
        // since both the fetcher and the scheduler live on. The user had asked for this check, yet
        // no failure alert may appear.
        f.checker.reset();
        QCOMPARE(f.fetcher.cancels, 1);
        QVERIFY(!f.fetcher.isFetching());
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QVERIFY(f.alerts.shown.isEmpty());
    }

    // The checker as Quilby's child runs it: the network fetcher against a real server.
    void httpAnswers_data()
    {
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UpdateStatus>("status");

        const UpdateStatus newer = UpdateStatus::available(Release{newerVersion, downloadAddress, std::nullopt});
        QByteArray atLimit = feed(newerVersion);
        atLimit += QByteArray(UpdateChecker::maxFeedBytes - atLimit.size(), ' ');

        QTest::newRow("the feed") << 200 << feed(newerVersion) << newer;
        QTest::newRow("not found") << 404 << "Not found"_ba << UpdateStatus::failed();
        // The body alone would be an offer; the status 500 must rule it out. A feed sent along
        // with an error is not used.
        QTest::newRow("server error with a feed") << 500 << feed(newerVersion) << UpdateStatus::failed();
        QTest::newRow("no content") << 204 << QByteArray() << UpdateStatus::failed();
        QTest::newRow("body exactly at the limit") << 200 << atLimit << newer;
        // The limit has to hold over HTTP as it does with the fake fetcher: one blank more than
        // the row above turns an offer into a failure.
        QTest::newRow("body one byte over the limit") << 200 << atLimit + ' ' << UpdateStatus::failed();
    }

    void httpAnswers()
    {
        QFETCH(int, statusCode);
        QFETCH(QByteArray, body);
        QFETCH(UpdateStatus, status);

        HttpFixture f;
        f.server.respond(statusCode, body);
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker.status(), status);
        QCOMPARE(f.server.requests().size(), 1);
    }

    void requestAsksTheServerAfresh()
    {
        HttpFixture f;
        f.server.respond(200, feed(ProductInfo::version));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker.currentVersion(), ProductInfo::version);

        QCOMPARE(f.server.requests().size(), 1);
        // Lines of an HTTP request end in CR LF, so splitting at the line feed leaves a carriage
        // return that trimmed() removes. The first element is the request line and is kept apart
        // from the headers.
        const QList<QByteArray> lines = f.server.requests().first().split('\n');
        QCOMPARE(lines.first().trimmed(), "GET /version.json HTTP/1.1");
        QMap<QByteArray, QByteArray> headers;
        for (const QByteArray& line : lines.mid(1)) {
            // Only the first colon separates name from value, so "Host: localhost:80" gives the
            // value "localhost:80". Names are lowered because HTTP ignores their case.
            const qsizetype colon = line.indexOf(':');
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        QCOMPARE(headers.value("user-agent"), "Quilby/" + ProductInfo::version.toUtf8());
        // Cached copies are never used: the request says so to every cache on the way.
        QCOMPARE(headers.value("cache-control"), "no-cache");
    }

    void endlessBodyFailsOnceOverTheLimit()
    {
        HttpFixture f;
        f.server.streamEndlessly();
        // No virtual time passes, so only the size limit can end this check.
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker.status(), UpdateStatus::failed());
        // The server must have sent more than the limit, which shows that the check did not fail
        // before the limit mattered.
        QVERIFY(f.server.streamedBytes() > UpdateChecker::maxFeedBytes);
        QVERIFY(f.alerts.shown.isEmpty());
        // The transfer stops there, too.
        QTRY_COMPARE(f.server.openConnections(), 0);
    }

    // The network fetcher keeps a deadline of its own: quilby-update-fetch has no checker.
    void networkFetcherGivesUpOnAQuietServer()
    {
        ManualScheduler scheduler;
        FeedServer server;
        server.stayQuiet();
        NetworkFeedFetcher fetcher(scheduler, 5s);
        QSignalSpy failed(&fetcher, &FeedFetcher::failed);
        QSignalSpy fetched(&fetcher, &FeedFetcher::fetched);
        fetcher.fetch(server.feedUrl(), UpdateChecker::maxFeedBytes);
        // The clock is moved only after the request has reached the server, so what runs out is
        // the wait for an answer and not the connecting.
        QTRY_COMPARE(server.requests().size(), 1);

        scheduler.advance(5s - 1ms);
        QVERIFY(failed.isEmpty());
        scheduler.advance(1ms);
        QCOMPARE(failed.size(), 1);
        // The text names the deadline given to the constructor, here 5 s.
        QCOMPARE(failed.first().first().toString(), u"no answer within 5 seconds"_s);
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(fetched.size(), 0);
        // A fired deadline must leave nothing behind on the scheduler.
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void networkFetcherFetchesOnlyWebAddresses_data()
    {
        QTest::addColumn<QUrl>("url");

        QTest::newRow("a file") << QUrl(u"file:///etc/passwd"_s);
        QTest::newRow("data") << QUrl(u"data:application/json,{}"_s);
        QTest::newRow("ftp") << QUrl(u"ftp://quilby.app/version.json"_s);
        // Three slashes leave the host empty, so the right scheme alone does not make an address
        // fetchable.
        QTest::newRow("no host") << QUrl(u"https:///version.json"_s);
        QTest::newRow("nothing") << QUrl();
    }

    void networkFetcherFetchesOnlyWebAddresses()
    {
        QFETCH(QUrl, url);

        ManualScheduler scheduler;
        NetworkFeedFetcher fetcher(scheduler, 5s);
        QSignalSpy failed(&fetcher, &FeedFetcher::failed);
        QSignalSpy fetched(&fetcher, &FeedFetcher::fetched);
        // The scheduler is not advanced in this test, so the refusal has to come through the event
        // loop and not from the deadline.
        fetcher.fetch(url, UpdateChecker::maxFeedBytes);
        // Refused as any fetch is answered: later.
        QVERIFY(failed.isEmpty());
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), u"only http and https addresses are fetched"_s);
        // Another pass of the event loop would bring out a second refusal, if there were one.
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(fetched.size(), 0);

        // A refusal still queued is dropped with its fetch.
        fetcher.fetch(url, UpdateChecker::maxFeedBytes);
        // The cancel comes before the event loop runs, while the refusal is still waiting. The
        // count of 1 below is the earlier fetch's failure, so this one added none.
        fetcher.cancel();
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
