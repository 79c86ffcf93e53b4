#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FeedServer.h"
#include "ManualScheduler.h"
#include "core/ProductInfo.h"
#include "update/DownloadOpener.h"
#include "update/UpdateAlertPresenter.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Kind = UpdateStatus::Kind;

char* toString(const UpdateStatus& status)
{
    static constexpr const char* names[] = {"idle", "checking", "upToDate", "available", "failed"};
    QByteArray text = names[int(status.kind())];
    if (const auto& release = status.release())
        text += "(" + release->version.toUtf8() + ", " + release->url.toUtf8() + ")";
    return qstrdup(text.constData());
}

char* toString(const UpdateAlert& alert)
{
    return qstrdup(QJsonDocument(QJsonObject{{u"message"_s, alert.messageText},
                                             {u"informative"_s, alert.informativeText},
                                             {u"buttons"_s, QJsonValue::fromVariant(alert.buttons)}})
                       .toJson(QJsonDocument::Compact)
                       .constData());
}

namespace {

const QString newerVersion = u"99.0"_s;
const QString downloadAddress = u"https://quilby.app/Quilby-99.0.dmg"_s;
const QString installHint = u"\n\nDownload the new release, quit Quilby, then install it in place of the old one."_s;

QByteArray feed(const QString& version, const QString& url = downloadAddress, const QJsonValue& notes = {})
{
    QJsonObject object{{u"version"_s, version}, {u"url"_s, url}};
    if (!notes.isUndefined())
        object.insert(u"notes"_s, notes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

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
    int runModal(const UpdateAlert& alert) override
    {
        shown.append(alert);
        return answer;
    }

    QList<UpdateAlert> shown;
    // "Later" unless a test says otherwise.
    int answer = 1;
};

class RecordingOpener final : public DownloadOpener
{
public:
    void openInBrowser(const QUrl& address) override { opened.append(address); }

    QList<QUrl> opened;
};

// Counts the requests the checker starts, at the moment it starts them.
class CountingNetwork final : public QNetworkAccessManager
{
public:
    int requestsMade = 0;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requestsMade;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

// A checker wired to a local feed server, virtual time, a temporary settings file and
// recording stand-ins for the alerts and the browser.
struct Fixture
{
    Fixture() : settings(dir.filePath(u"quilby.conf"_s), QSettings::IniFormat)
    {
        // Nothing may leave the machine, not even through a proxy from the environment.
        network.setProxy(QNetworkProxy::NoProxy);
        checker = makeChecker(settings);
    }

    [[nodiscard]] std::unique_ptr<UpdateChecker> makeChecker(QSettings& settingsFile)
    {
        return std::make_unique<UpdateChecker>(scheduler, network, settingsFile, alerts, opener,
                                               UpdateFeed{server.feedUrl(), {u"quilby.app"_s, u"github.com"_s}});
    }

    // Waits, boundedly, for the check in flight to end.
    [[nodiscard]] bool settles()
    {
        return QTest::qWaitFor([this] { return checker->status().kind() != Kind::checking; });
    }

    [[nodiscard]] bool runCheck(bool userInitiated)
    {
        checker->check(userInitiated);
        return checker->status().kind() == Kind::checking && settles();
    }

    QTemporaryDir dir;
    FeedServer server;
    ManualScheduler scheduler;
    CountingNetwork network;
    QSettings settings;
    RecordingAlerts alerts;
    RecordingOpener opener;
    std::unique_ptr<UpdateChecker> checker;
};

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkOutcome_data()
    {
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("userInitiated");
        QTest::addColumn<UpdateStatus>("status");
        QTest::addColumn<QList<UpdateAlert>>("alerts");

        const UpdateStatus newer = UpdateStatus::available(Release{newerVersion, downloadAddress, std::nullopt});
        const QList<UpdateAlert> offer{offerAlert(newerVersion)};
        const QList<UpdateAlert> upToDate{upToDateAlert()};
        const QList<UpdateAlert> failure{failureAlert()};
        const QList<UpdateAlert> none;

        QTest::newRow("newer, background") << 200 << feed(newerVersion) << false << newer << offer;
        QTest::newRow("newer, asked") << 200 << feed(newerVersion) << true << newer << offer;
        const QString codeHost = u"https://github.com/quilby/quilby/releases/download/v99.0/Quilby.dmg"_s;
        QTest::newRow("newer on the code host")
            << 200 << feed(newerVersion, codeHost) << false
            << UpdateStatus::available(Release{newerVersion, codeHost, {}}) << offer;
        QTest::newRow("same version, background")
            << 200 << feed(ProductInfo::version) << false << UpdateStatus::upToDate() << none;
        QTest::newRow("same version, asked")
            << 200 << feed(ProductInfo::version) << true << UpdateStatus::upToDate() << upToDate;
        QTest::newRow("same version with a trailing zero")
            << 200 << feed(ProductInfo::version + u".0"_s) << true << UpdateStatus::upToDate() << upToDate;
        QTest::newRow("older, asked") << 200 << feed(u"0.0.1"_s) << true << UpdateStatus::upToDate() << upToDate;

        // A newer release that may not be opened is never mentioned.
        QTest::newRow("newer over http, background") << 200 << feed(newerVersion, u"http://quilby.app/Quilby.dmg"_s)
                                                     << false << UpdateStatus::upToDate() << none;
        QTest::newRow("newer over http, asked") << 200 << feed(newerVersion, u"http://quilby.app/Quilby.dmg"_s) << true
                                                << UpdateStatus::upToDate() << upToDate;
        QTest::newRow("newer on a foreign host, asked")
            << 200 << feed(newerVersion, u"https://example.com/Quilby.dmg"_s) << true << UpdateStatus::upToDate()
            << upToDate;

        QTest::newRow("not found, background")
            << 404 << QByteArray("Not found") << false << UpdateStatus::failed() << none;
        QTest::newRow("not found, asked")
            << 404 << QByteArray("Not found") << true << UpdateStatus::failed() << failure;
        QTest::newRow("server error with a feed")
            << 500 << feed(newerVersion) << true << UpdateStatus::failed() << failure;
        QTest::newRow("no content") << 204 << QByteArray() << true << UpdateStatus::failed() << failure;
        QTest::newRow("not JSON, background")
            << 200 << QByteArray("<html>hello</html>") << false << UpdateStatus::failed() << none;
        QTest::newRow("not JSON, asked") << 200 << QByteArray("<html>hello</html>") << true << UpdateStatus::failed()
                                         << failure;
        QTest::newRow("not an object") << 200 << "[\"99.0\"]"_ba << true << UpdateStatus::failed() << failure;
        QTest::newRow("version is a number") << 200 << "{\"version\":99,\"url\":\"https://quilby.app/Quilby.dmg\"}"_ba
                                             << true << UpdateStatus::failed() << failure;
        QTest::newRow("notes are a number")
            << 200 << feed(newerVersion, downloadAddress, 3) << true << UpdateStatus::failed() << failure;

        QByteArray atLimit = feed(newerVersion);
        atLimit += QByteArray(UpdateChecker::maxFeedBytes - atLimit.size(), ' ');
        QTest::newRow("body exactly at the limit") << 200 << atLimit << false << newer << offer;
        QTest::newRow("body one byte over the limit")
            << 200 << atLimit + ' ' << true << UpdateStatus::failed() << failure;
    }

    void checkOutcome()
    {
        QFETCH(int, statusCode);
        QFETCH(QByteArray, body);
        QFETCH(bool, userInitiated);
        QFETCH(UpdateStatus, status);
        QFETCH(QList<UpdateAlert>, alerts);

        Fixture f;
        f.server.respond(statusCode, body);
        QVERIFY(f.runCheck(userInitiated));
        QCOMPARE(f.checker->status(), status);
        QCOMPARE(f.checker->availableRelease(), status.release());
        QCOMPARE(f.alerts.shown, alerts);
        QVERIFY(f.opener.opened.isEmpty());
    }

    void requestAsksTheServerAfresh()
    {
        Fixture f;
        f.server.respond(200, feed(ProductInfo::version));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker->currentVersion(), ProductInfo::version);

        QCOMPARE(f.server.requests().size(), 1);
        const QList<QByteArray> lines = f.server.requests().first().split('\n');
        QCOMPARE(lines.first().trimmed(), "GET /version.json HTTP/1.1");
        QMap<QByteArray, QByteArray> headers;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        QCOMPARE(headers.value("user-agent"), "Quilby/" + ProductInfo::version.toUtf8());
        // Cached copies are never used: the request says so to every cache on the way.
        QCOMPARE(headers.value("cache-control"), "no-cache");
    }

    void offerText_data()
    {
        QTest::addColumn<QJsonValue>("notes");
        QTest::addColumn<QString>("notesPart");

        QTest::newRow("no notes") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("null notes") << QJsonValue(QJsonValue::Null) << QString();
        QTest::newRow("empty notes") << QJsonValue(u""_s) << QString();
        QTest::newRow("notes") << QJsonValue(u"Calmer island.\nFewer nudges."_s)
                               << u"\n\nCalmer island.\nFewer nudges."_s;
        QTest::newRow("markup stays text")
            << QJsonValue(u"<b>bold</b> <a href='x'>link</a>"_s) << u"\n\n<b>bold</b> <a href='x'>link</a>"_s;
    }

    void offerText()
    {
        QFETCH(QJsonValue, notes);
        QFETCH(QString, notesPart);

        Fixture f;
        f.server.respond(200, feed(newerVersion, downloadAddress, notes));
        QVERIFY(f.runCheck(true));
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{offerAlert(newerVersion, notesPart)});
    }

    void downloadButtonOpensTheRelease_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<QUrl>>("opened");

        QTest::newRow("Download Update") << 0 << QList<QUrl>{QUrl(downloadAddress)};
        QTest::newRow("Later") << 1 << QList<QUrl>();
        QTest::newRow("closed") << -1 << QList<QUrl>();
    }

    void downloadButtonOpensTheRelease()
    {
        QFETCH(int, pressed);
        QFETCH(QList<QUrl>, opened);

        Fixture f;
        f.alerts.answer = pressed;
        f.server.respond(200, feed(newerVersion));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.opener.opened, opened);
    }

    void openDownloadNeedsAnAvailableRelease()
    {
        Fixture f;
        f.checker->openDownload();
        QVERIFY(f.opener.opened.isEmpty());

        f.server.respond(200, feed(newerVersion, u"https://example.com/Quilby.dmg"_s));
        QVERIFY(f.runCheck(false));
        f.checker->openDownload();
        QVERIFY(f.opener.opened.isEmpty());

        f.server.respond(200, feed(newerVersion));
        QVERIFY(f.runCheck(false));
        f.checker->openDownload();
        QCOMPARE(f.opener.opened, QList<QUrl>{QUrl(downloadAddress)});

        // Once a later check fails, the earlier release is no longer offered.
        f.server.respond(404, {});
        QVERIFY(f.runCheck(false));
        f.checker->openDownload();
        QCOMPARE(f.opener.opened.size(), 1);
    }

    void backgroundChecksOfferEachVersionOnce()
    {
        Fixture f;
        f.server.respond(200, feed(newerVersion));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.alerts.shown.size(), 1);
        QCOMPARE(f.settings.value(UpdateChecker::promptedVersionKey), newerVersion);

        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker->status().kind(), Kind::available);
        QCOMPARE(f.alerts.shown.size(), 1);

        // Asking always offers.
        QVERIFY(f.runCheck(true));
        QCOMPARE(f.alerts.shown.size(), 2);
        QCOMPARE(f.alerts.shown.last(), offerAlert(newerVersion));

        // The offered version is remembered across runs.
        f.checker.reset();
        QSettings reopened(f.settings.fileName(), QSettings::IniFormat);
        f.checker = f.makeChecker(reopened);
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker->status().kind(), Kind::available);
        QCOMPARE(f.alerts.shown.size(), 2);

        // A later version is offered again, once.
        f.server.respond(200, feed(u"99.1"_s));
        QVERIFY(f.runCheck(false));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.alerts.shown.size(), 3);
        QCOMPARE(f.alerts.shown.last(), offerAlert(u"99.1"_s));
        QCOMPARE(reopened.value(UpdateChecker::promptedVersionKey), u"99.1"_s);
    }

    void checksNeverOverlap()
    {
        Fixture f;
        f.server.respond(200, feed(ProductInfo::version));
        QSignalSpy statusChanges(f.checker.get(), &UpdateChecker::statusChanged);

        f.checker->check(true);
        f.checker->check(true);
        f.checker->check(false);
        QVERIFY(f.settles());
        QCOMPARE(f.network.requestsMade, 1);
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{upToDateAlert()});
        QCOMPARE(statusChanges.size(), 2); // checking, then upToDate
    }

    void unansweredRequestTimesOut()
    {
        Fixture f;
        f.server.stayQuiet();
        f.checker->check(true);
        QTRY_COMPARE(f.server.requests().size(), 1);

        f.scheduler.advance(UpdateChecker::requestTimeout - 1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::checking());
        f.checker->check(true); // dropped, silently
        QVERIFY(f.alerts.shown.isEmpty());

        f.scheduler.advance(1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::failed());
        QCOMPARE(f.alerts.shown, QList<UpdateAlert>{failureAlert()});
        QCOMPARE(f.network.requestsMade, 1);

        // The next check starts afresh.
        f.server.respond(200, feed(ProductInfo::version));
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker->status(), UpdateStatus::upToDate());
    }

    void endlessBodyFailsOnceOverTheLimit()
    {
        Fixture f;
        f.server.streamEndlessly();
        // No virtual time passes, so only the size limit can end this check.
        QVERIFY(f.runCheck(false));
        QCOMPARE(f.checker->status(), UpdateStatus::failed());
        QVERIFY(f.server.streamedBytes() > UpdateChecker::maxFeedBytes);
        QVERIFY(f.alerts.shown.isEmpty());
    }

    void startChecksNowThenEverySixHours()
    {
        Fixture f;
        f.server.respond(200, feed(ProductInfo::version));
        f.checker->start();
        QCOMPARE(f.checker->status(), UpdateStatus::idle()); // the first check waits for the event loop
        QTRY_COMPARE(f.checker->status(), UpdateStatus::upToDate());
        QCOMPARE(f.network.requestsMade, 1);

        f.scheduler.advance(6h - 1ms);
        QCOMPARE(f.network.requestsMade, 1);
        f.scheduler.advance(1ms);
        QCOMPARE(f.checker->status(), UpdateStatus::checking());
        QVERIFY(f.settles());

        f.scheduler.advance(6h);
        QCOMPARE(f.network.requestsMade, 3);
        QVERIFY(f.settles());
        QCOMPARE(f.checker->status(), UpdateStatus::upToDate());
        QVERIFY(f.alerts.shown.isEmpty()); // background checks that find nothing stay silent
    }

    void destroyedCheckerStaysSilent()
    {
        Fixture f;
        f.server.respond(200, feed(newerVersion));
        f.checker->start();
        f.checker.reset();
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(f.network.requestsMade, 0);

        // A check in flight when the checker goes is abandoned without a word.
        f.server.stayQuiet();
        f.checker = f.makeChecker(f.settings);
        f.checker->check(true);
        QTRY_COMPARE(f.server.requests().size(), 1);
        f.checker.reset();
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCoreApplication::processEvents();
        QVERIFY(f.alerts.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
