/*
 * Checks the one-line JSON that sessionStatusJson builds from a store, first in standby and then
 * in a running session with an alert and a pass. Both halves share one fixture, so the second
 * builds on the state the first left behind.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "StoreFixture.h"
#include "app/SessionStatus.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestSessionStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standbyAndRunning()
    {
        StoreFixture f;
        // Quotes and a line break in the goal make the check for a raw newline below mean
        // something: the break must be escaped, and parsing must bring it back.
        f.store.setGoal(u"Ship \"v2\"\nnow"_s);
        f.store.setPrimaryAppName(u"Writer"_s);
        QByteArray line = sessionStatusJson(f.store, u"none"_s);
        QVERIFY(!line.contains('\n'));
        QJsonObject status = QJsonDocument::fromJson(line).object();
        // The default is the opposite of the expected value, so a missing field fails here instead
        // of passing as false; the -1 for alerts does the same.
        QCOMPARE(status.value(u"sessionActive"_s).toBool(true), false);
        QCOMPARE(status.value(u"face"_s).toString(), u"idle"_s);
        QCOMPARE(status.value(u"clock"_s).toString(), u"25:00"_s);
        QCOMPARE(status.value(u"goal"_s).toString(), u"Ship \"v2\"\nnow"_s);
        QCOMPARE(status.value(u"primaryApp"_s).toString(), u"Writer"_s);
        QCOMPARE(status.value(u"alerts"_s).toInteger(-1), 0);
        QVERIFY(status.value(u"activePass"_s).isNull());
        QCOMPARE(status.value(u"platform"_s).toString(), u"none"_s);

        f.store.startSession();
        // 25:00 less 61 seconds is the 23:59 expected below.
        f.advance(61s);
        f.store.triggerDistractionAlert(u"reddit.com"_s, u"r/all"_s);
        f.store.setTempAppName(u"Files"_s);
        f.store.setTempReason(u"grab the logo"_s);
        status = QJsonDocument::fromJson(sessionStatusJson(f.store, u"wlroots"_s)).object();
        QCOMPARE(status.value(u"sessionActive"_s).toBool(), true);
        QCOMPARE(status.value(u"face"_s).toString(), u"mad"_s);
        QCOMPARE(status.value(u"clock"_s).toString(), u"23:59"_s);
        QCOMPARE(status.value(u"alerts"_s).toInteger(), 1);
        QCOMPARE(status.value(u"activePass"_s).toObject(),
                 (QJsonObject{{u"app"_s, u"Files"_s}, {u"reason"_s, u"grab the logo"_s}}));
        QCOMPARE(status.value(u"platform"_s).toString(), u"wlroots"_s);
    }
};

QTEST_GUILESS_MAIN(TestSessionStatus)
#include "tst_session_status.moc"
