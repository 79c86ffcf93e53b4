/*
 * Puts a script into KWin over D-Bus and takes it out again. load() writes the file, then runs a
 * chain of asynchronous calls: loadScript first, whose reply onLoadReply() turns into a retry, an
 * unload followed by a retry, or start. Each call of that chain goes through callScripting(),
 * which ties the reply to the current m_round, so load() and unload() cut off a running chain by
 * raising it. The chain ends in loaded() or failed(); when unload() cuts it off, neither is
 * emitted.
 */
#include "platform/linux/kwin/KWinScript.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/PrivateFolder.h"
#include "platform/linux/kwin/KWinScriptService.h"

using namespace Qt::StringLiterals;

namespace {

const QString scriptingPath = u"/Scripting"_s;
const QString scriptingInterface = u"org.kde.kwin.Scripting"_s;
// A KWin that is starting owns its name a moment before it serves its scripting object.
constexpr int retryMs = 250;
// Counts the first request too: 20 attempts leave 19 waits of 250 ms, about 4.75 s, plus the time
// each call takes to be answered.
constexpr int maxAttempts = 20;
constexpr int callTimeoutMs = 5000;
constexpr int unloadTimeoutMs = 1000;

// NoReply belongs here because a call that runs past callTimeoutMs ends with it. KWin may still
// have taken the script then, and the next loadScript returns a negative id.
bool kwinNotReadyYet(const QString& errorName)
{
    return errorName == u"org.freedesktop.DBus.Error.ServiceUnknown"_s ||
           errorName == u"org.freedesktop.DBus.Error.UnknownObject"_s ||
           errorName == u"org.freedesktop.DBus.Error.NoReply"_s;
}

QString uniqueNamePart(const QString& serviceName)
{
    // ":1.42" becomes "1_42", which fits into both the file name and the plugin name.
    QString part = serviceName;
    part.replace(u':', QString()).replace(u'.', u'_');
    return part;
}

} // namespace

KWinScript::KWinScript(QDBusConnection connection, QString folder, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_folder(std::move(folder))
{
    const QString unique = uniqueNamePart(m_connection.baseService());
    m_pluginName = u"app.quilby.Quilby.running-"_s + unique;
    m_path = m_folder + u"/kwin-script-"_s + unique + u".js"_s;
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &KWinScript::requestLoad);
}

KWinScript::~KWinScript()
{
    unload();
}

std::optional<QByteArray> KWinScript::text(const QString& serviceName, qint64 processID)
{
    // The name goes into the script: only the shape of a unique connection name is taken.
    static const QRegularExpression uniqueName(u"^:[0-9]+\\.[0-9]+$"_s);
    // An empty name, as a closed connection has, or a well-known one such as org.kde.KWin gives
    // nothing.
    if (!uniqueName.match(serviceName).hasMatch() || processID <= 0)
        return std::nullopt;
    QFile body(u":/kwin/main.js"_s);
    if (!body.open(QIODevice::ReadOnly))
        return std::nullopt;
    // For ":1.42" and process 4321 the script begins with var quilby =
    // {"pid":4321,"service":":1.42"}; and the body follows, so the body can use quilby as a
    // global.
    const QJsonObject address{{u"service"_s, serviceName}, {u"pid"_s, processID}};
    return "var quilby = " + QJsonDocument(address).toJson(QJsonDocument::Compact) + ";\n" + body.readAll();
}

std::optional<QString> KWinScript::write()
{
    // KWin reads the file by its path: a folder others could write to would let them
    // swap the script KWin runs.
    if (const std::optional<QString> problem = PrivateFolder::ensure(m_folder))
        return u"Quilby cannot keep its KWin script in a private folder (%1)."_s.arg(*problem);

    const std::optional<QByteArray> script = text(m_connection.baseService(), QCoreApplication::applicationPid());
    if (!script)
        return u"Quilby's KWin script is missing from this build."_s;
    // QSaveFile writes beside the target and renames on commit(), so a half-written script never
    // stands at m_path. A short write counts as a failure and skips commit().
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*script) != script->size() || !file.commit())
        return u"Quilby cannot write its KWin script to %1: %2"_s.arg(m_path, file.errorString());
    return std::nullopt;
}

void KWinScript::load()
{
    // The attempts and the one allowed replacement start afresh below, so load() can be called
    // again after a failure.
    ++m_round;
    m_retry.stop();
    m_attempts = 0;
    m_replacing = false;
    if (const std::optional<QString> problem = write()) {
        // Emitted before load() returns, so failed() has to be connected before the call.
        Q_EMIT failed(*problem);
        return;
    }
    requestLoad();
}

void KWinScript::requestLoad()
{
    ++m_attempts;
    // Set on sending, not on the reply, so that unload() also drops a script whose loadScript is
    // still unanswered.
    m_requested = true;
    callScripting(u"loadScript"_s, {m_path, m_pluginName}, [this](const QDBusMessage& reply) { onLoadReply(reply); });
}

void KWinScript::onLoadReply(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (kwinNotReadyYet(reply.errorName()) && m_attempts < maxAttempts) {
            m_retry.start();
            return;
        }
        Q_EMIT failed(u"KWin on this desktop does not load scripts (%1), so Quilby cannot see which app is in "
                      u"front."_s.arg(reply.errorMessage().left(200)));
        return;
    }
    const int id = reply.arguments().value(0).toInt();
    if (id < 0) {
        // A script of ours under this name is loaded already (an earlier attempt that
        // KWin answered late): it is replaced, once.
        if (m_replacing) {
            Q_EMIT failed(u"KWin does not take Quilby's script a second time."_s);
            return;
        }
        m_replacing = true;
        // The answer is not looked at: whether or not the unload worked, loadScript is sent again,
        // and a second negative id ends in failed().
        callScripting(u"unloadScript"_s, {m_pluginName}, [this](const QDBusMessage&) { m_retry.start(); });
        return;
    }
    // start() runs every script loaded and not yet running: ours.
    callScripting(u"start"_s, {}, [this](const QDBusMessage& started) {
        if (started.type() == QDBusMessage::ErrorMessage)
            Q_EMIT failed(
                u"KWin loaded Quilby's script but did not start it (%1)."_s.arg(started.errorMessage().left(200)));
        else
            Q_EMIT loaded();
    });
}

void KWinScript::callScripting(const QString& method, const QVariantList& arguments, ReplyHandler handler)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(KWinScriptService::kwinService, scriptingPath, scriptingInterface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, callTimeoutMs), this);
    const quint64 round = m_round;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, round, handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                // Comes before the round is compared, so that watchers of ignored replies are
                // freed too.
                finished->deleteLater();
                if (round == m_round)
                    handler(finished->reply());
            });
}

void KWinScript::unload()
{
    // From here on a late loadScript reply no longer leads to start.
    ++m_round;
    m_retry.stop();
    if (m_requested && m_connection.isConnected()) {
        m_requested = false;
        QDBusMessage message = QDBusMessage::createMethodCall(KWinScriptService::kwinService, scriptingPath,
                                                              scriptingInterface, u"unloadScript"_s);
        message.setArguments({m_pluginName});
        // Blocks because the destructor comes through here, and a watcher owned by this object
        // would not live to see the answer. The result is ignored; the file is removed either way.
        m_connection.call(message, QDBus::Block, unloadTimeoutMs);
    }
    QFile::remove(m_path);
}
