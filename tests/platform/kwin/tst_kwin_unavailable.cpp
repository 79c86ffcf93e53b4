// A KWin that will not run Quilby's script, played by a stand-in that owns org.kde.KWin on
// a private session bus: Quilby gives up within its time and says why, in words for the user.

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QTest>
#include <QThread>

#include "KWinSession.h"
#include "XdgSandbox.h"
#include "platform/linux/kwin/KWinPlatform.h"
#include "platform/linux/kwin/KWinScriptService.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Picks the branch that StandInScripting::handleMessage takes. With refused and tooOld the
// exchange ends in an error at loadScript; with silentScript and unsupported both loadScript and
// start succeed, and only unsupported is followed by a call back to Quilby.
enum class Answer { refused, tooOld, silentScript, unsupported };

// KWin's scripting object as a KWin that does not run Quilby's script answers it. It lives
// on a thread of its own, so that it answers even while Quilby waits for it.
class StandInScripting final : public QDBusVirtualObject
{
public:
    StandInScripting(QDBusConnection bus, Answer answer, QString quilby, QString refusal)
        : m_bus(std::move(bus)), m_answer(answer), m_quilby(std::move(quilby)), m_refusal(std::move(refusal))
    {}

    [[nodiscard]] QString introspect(const QString&) const override { return {}; }

    // Dispatches on the member name alone; interface and arguments are not looked at. Each branch
    // sends a reply, so no caller is left waiting for its D-Bus timeout.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString method = message.member();
        if (method == u"loadScript"_s && m_answer == Answer::refused) {
            connection.send(message.createErrorReply(u"org.freedesktop.DBus.Error.AccessDenied"_s, m_refusal));
        } else if (method == u"loadScript"_s && m_answer == Answer::tooOld) {
            connection.send(message.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s,
                                                     u"No such method 'loadScript' with two arguments"_s));
        } else if (method == u"loadScript"_s) {
            // Loading succeeds for silentScript and unsupported, so their failure can only show
            // after start.
            connection.send(message.createReply(QVariantList{0}));
        } else if (method == u"start"_s) {
            connection.send(message.createReply());
            // The script runs on a KWin without what it needs, and says so.
            if (m_answer == Answer::unsupported) {
                // The call goes to the unique bus name of Quilby's connection, after the reply to
                // start on the same connection. It is asynchronous, so this thread stays free to
                // answer further messages.
                QDBusMessage call = QDBusMessage::createMethodCall(m_quilby, KWinScriptService::objectPath,
                                                                   KWinScriptService::interfaceName, u"Unsupported"_s);
                call.setArguments({u"KWin's scripts see neither windowActivated nor clientActivated here"_s});
                m_bus.asyncCall(call);
            }
        } else {
            connection.send(message.createReply(QVariantList{true}));
        }
        // True tells QtDBus that the message was dealt with; on false it would send an error reply
        // of its own.
        return true;
    }

private:
    QDBusConnection m_bus;
    Answer m_answer;
    QString m_quilby;
    QString m_refusal;
};

} // namespace

// Lets the enum travel through QVariant for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class TestKWinUnavailable final : public QObject
{
    Q_OBJECT

public:
    TestKWinUnavailable(XdgSandbox& sandbox, KWinSession& session) : m_sandbox(sandbox), m_session(session) {}

private:
    XdgSandbox& m_sandbox;
    KWinSession& m_session;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_session.hasBus(), qPrintable(m_session.failure())); }

    // The says column is a fragment that the failure text must contain, not the whole text.
    void quilbyGivesUpAndSaysWhy_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("says");
        QTest::newRow("scripting turned off") << Answer::refused << u"Scripting is disabled here"_s
                                              << u"does not load scripts (Scripting is disabled here)"_s;
        // Only the first characters of the refusal are expected here; that the 5000 were cut shows
        // in the test's limit of 400 on the whole message.
        QTest::newRow("an endless refusal is cut")
            << Answer::refused << QString(5000, u'x') << u"does not load scripts (xxx"_s;
        QTest::newRow("too old to name a script") << Answer::tooOld << QString() << u"does not load scripts"_s;
        // The 2 seconds repeat the timeout the test passes to start; change both together.
        QTest::newRow("the script never reports")
            << Answer::silentScript << QString() << u"did not start Quilby's script within 2 seconds"_s;
        QTest::newRow("the script finds no window signals")
            << Answer::unsupported << QString() << u"does not offer what Quilby's script needs (KWin's scripts see"_s;
    }

    void quilbyGivesUpAndSaysWhy()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, refusal);
        QFETCH(QString, says);

        // The row's tag makes the connection names differ from row to row, so connectToBus opens
        // new connections instead of handing back one already known by that name.
        const QString name = u"stand-in-kwin-%1"_s.arg(QString::fromUtf8(QTest::currentDataTag()));
        QDBusConnection kwin = QDBusConnection::connectToBus(m_session.busAddress(), name);
        QDBusConnection quilby = QDBusConnection::connectToBus(m_session.busAddress(), name + u"-quilby"_s);
        QThread thread;
        thread.start();
        // Created without a parent, because moveToThread refuses an object that has one; the test
        // deletes it by hand below.
        auto* scripting = new StandInScripting(kwin, answer, quilby.baseService(), refusal);
        scripting->moveToThread(&thread);
        // The object is registered before the service name is claimed, so whoever sees the name
        // finds /Scripting already answering.
        QVERIFY(kwin.registerVirtualObject(u"/Scripting"_s, scripting));
        QVERIFY(kwin.registerService(u"org.kde.KWin"_s));

        {
            const QString folder = m_sandbox.path() + u"/run/"_s + QString::number(qHash(name));
            KWinPlatform platform(quilby, folder);
            const std::optional<QString> failure = platform.start(2s);
            QVERIFY(failure);
            QVERIFY2(failure->contains(says), qPrintable(*failure));
            QVERIFY2(failure->size() < 400, qPrintable(*failure));
            // After a failed start the platform must still take calls, and answer that it has
            // nothing to offer.
            QVERIFY(!platform.canReadWindowTitles());
            QVERIFY(!platform.frontmostApplication());
            QVERIFY(!platform.activateRunningApplication(u"org.example.Writer"_s));
        }

        // The next row claims the same name on another connection, so it is given up here.
        kwin.unregisterService(u"org.kde.KWin"_s);
        kwin.unregisterObject(u"/Scripting"_s);
        // Deleted on the thread it lives on, while that event loop still runs; blocking makes sure
        // it is gone before quit.
        QMetaObject::invokeMethod(
            scripting, [scripting] { delete scripting; }, Qt::BlockingQueuedConnection);
        thread.quit();
        // A QThread must have finished before its destructor runs.
        thread.wait();
        QDBusConnection::disconnectFromBus(name);
        QDBusConnection::disconnectFromBus(name + u"-quilby"_s);
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    QCoreApplication app(argc, argv);
    KWinSession session(KWinSession::Start::busOnly);
    TestKWinUnavailable test(sandbox, session);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kwin_unavailable.moc"
