/*
 * Serves the D-Bus object that a script in KWin talks to, in both directions. Reports come in
 * through handleMessage(), which checks the caller against m_kwinOwner, unpacks the arguments with
 * plain() and emits a signal for each report it accepts. Requests go the other way: request()
 * queues them, and the script fetches them with Commands, a call kept open in m_waiting until
 * there is a request or m_holdTimer runs out. When KWin's bus name changes hands, the open call
 * and the queue are dropped together.
 */
#include "platform/linux/kwin/KWinScriptService.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

const QString KWinScriptService::objectPath = u"/app/quilby/KWinScript"_s;
// Spelled out again in the introspection text below; the two have to stay the same.
const QString KWinScriptService::interfaceName = u"app.quilby.KWinScript"_s;
const QString KWinScriptService::kwinService = u"org.kde.KWin"_s;

namespace {

// How deep and how long the values the script sends may be; anything beyond is dropped. A
// window in a snapshot sits six levels down (map, variant, list, variant, map, variant).
constexpr int maxDepth = 8;
// Counted for each list or map by itself, not over the whole message.
constexpr qsizetype maxItems = 2 * KWinWindow::maxWindows;

// Only describes the interface to callers. handleMessage() compares the names and checks the
// arguments itself, so a new method needs an entry here and a branch there.
const char* const introspection = R"(  <interface name="app.quilby.KWinScript">
    <method name="Hello"><arg name="snapshot" type="a{sv}" direction="in"/></method>
    <method name="Windows"><arg name="snapshot" type="a{sv}" direction="in"/></method>
    <method name="Unsupported"><arg name="reason" type="s" direction="in"/></method>
    <method name="WindowAdded"><arg name="window" type="a{sv}" direction="in"/></method>
    <method name="WindowChanged"><arg name="window" type="a{sv}" direction="in"/></method>
    <method name="WindowRemoved"><arg name="id" type="s" direction="in"/></method>
    <method name="WindowActivated"><arg name="window" type="a{sv}" direction="in"/></method>
    <method name="OwnWindow"><arg name="key" type="s" direction="in"/><arg name="id" type="s" direction="in"/></method>
    <method name="Commands"><arg name="commands" type="s" direction="out"/></method>
  </interface>
)";

// A value as QtDBus hands it over (nested containers as QDBusArgument, variants wrapped)
// turned into plain QVariantMap, QVariantList and basic values.
QVariant plain(const QVariant& value, int depth = 0)
{
    // Variants take a level of their own: in an a{sv} the map is at depth 0, the variant at 1 and
    // its content at 2. A value at depth 9 becomes an invalid QVariant, while its siblings are
    // kept.
    if (depth > maxDepth)
        return {};
    if (value.typeId() == qMetaTypeId<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant(), depth + 1);
    if (value.typeId() != qMetaTypeId<QDBusArgument>())
        return value;
    // The const matters: beginMapEntry(), endArray() and their like have a non-const overload for
    // writing, which does not work on a received argument.
    const auto argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return argument.asVariant();
    case QDBusArgument::VariantType:
        return plain(argument.asVariant(), depth + 1);
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd()) {
            // Read even when the list is full, because reading is what moves the argument on;
            // without it atEnd() would never become true.
            const QVariant item = argument.asVariant();
            if (list.size() < maxItems)
                list.append(plain(item, depth + 1));
        }
        argument.endArray();
        return list;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QVariant key = argument.asVariant();
            const QVariant item = argument.asVariant();
            argument.endMapEntry();
            // Entries with other key types are left out. Keys that are equal after the cut fall
            // together, and the later one wins.
            if (key.typeId() == QMetaType::QString && map.size() < maxItems)
                map.insert(key.toString().left(KWinWindow::maxText), plain(item, depth + 1));
        }
        argument.endMap();
        return map;
    }
    default:
        // Structures end here, as does anything else the cases above do not name.
        return {};
    }
}

KWinScriptService::Snapshot snapshotOf(const QVariant& value)
{
    // Tolerant of gaps: a missing generation reads as 0, and an active that is missing or not a
    // string leaves activeID untouched.
    const QVariantMap map = value.toMap();
    KWinScriptService::Snapshot snapshot;
    snapshot.generation = map.value(u"generation"_s).toInt();
    snapshot.windows = KWinWindow::listFromVariant(map.value(u"windows"_s));
    const QVariant active = map.value(u"active"_s);
    if (active.typeId() == QMetaType::QString)
        snapshot.activeID = active.toString().left(KWinWindow::maxText);
    return snapshot;
}

QString textOf(const QVariant& value)
{
    // The type is checked first because toString() would also turn numbers into text.
    return value.typeId() == QMetaType::QString ? value.toString().left(KWinWindow::maxText) : QString();
}

} // namespace

KWinScriptService::KWinScriptService(QDBusConnection connection, std::chrono::milliseconds holdTime, QObject* parent)
    : QDBusVirtualObject(parent), m_connection(std::move(connection)),
      m_watcher(new QDBusServiceWatcher(kwinService, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    m_holdTimer.setSingleShot(true);
    // The longest a Commands call stays open before it is answered with an empty list. It has to
    // be shorter than the caller's own reply timeout, or the answer comes too late.
    m_holdTimer.setInterval(holdTime);
    connect(&m_holdTimer, &QTimer::timeout, this, &KWinScriptService::answerWaiting);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { onKWinOwnerChanged(newOwner); });

    if (!m_connection.isConnected()) {
        m_registrationError = u"Quilby cannot reach the session bus"_s;
        return;
    }
    if (!m_connection.registerVirtualObject(objectPath, this, QDBusConnection::SingleNode)) {
        m_registrationError = u"Quilby cannot serve %1 on the session bus"_s.arg(objectPath);
        return;
    }
    m_registered = true;
    // Asked once; the watcher keeps it current from here on.
    if (QDBusConnectionInterface* bus = m_connection.interface()) {
        // The watcher exists before this question is asked, so an owner that changes in between is
        // still reported.
        const QDBusReply<QString> owner = bus->serviceOwner(kwinService);
        if (owner.isValid())
            m_kwinOwner = owner.value();
    }
}

KWinScriptService::~KWinScriptService()
{
    // Without the check, a failed registration would end in removing whatever else this connection
    // serves at the path.
    if (m_registered)
        m_connection.unregisterObject(objectPath);
}

void KWinScriptService::onKWinOwnerChanged(const QString& owner)
{
    // The watcher may report the owner the constructor has already read; requests queued since
    // then must survive that.
    if (owner == m_kwinOwner)
        return;
    // What was asked of the KWin that went is not for the one that came.
    m_kwinOwner = owner;
    // Dropped without an answer, since its caller has left the bus. All of this is cleared before
    // the signal, so requests queued by a slot of kwinOwnerChanged() are kept.
    m_waiting.reset();
    m_holdTimer.stop();
    m_requests.clear();
    Q_EMIT kwinOwnerChanged(owner);
}

void KWinScriptService::request(const QVariantMap& command)
{
    // With a call waiting, the queue holds just this command and leaves at once. Three requests in
    // a row therefore go out as one, then the other two together with the next Commands.
    m_requests.append(command);
    if (m_waiting)
        answerWaiting();
}

void KWinScriptService::answerWaiting()
{
    // Stopped first, so that a timeout meant for this call cannot cut the next one short.
    m_holdTimer.stop();
    if (!m_waiting)
        return;
    // Taken out of m_waiting before sending, so that a call is answered once. If the hold time ran
    // out, the queue is empty and the answer is "[]".
    const QDBusMessage waiting = *m_waiting;
    m_waiting.reset();
    // As JSON text: every KWin hands a string to its scripts the same way, which is not so
    // for nested D-Bus containers.
    const QJsonArray requests = QJsonArray::fromVariantList(std::exchange(m_requests, {}));
    reply(waiting, {QString::fromUtf8(QJsonDocument(requests).toJson(QJsonDocument::Compact))});
}

void KWinScriptService::reply(const QDBusMessage& message, const QVariantList& arguments)
{
    // A caller that wanted no reply gets none, except for a Commands call, which is marked as
    // delayed.
    if (message.isReplyRequired() || message.isDelayedReply())
        m_connection.send(message.createReply(arguments));
}

void KWinScriptService::refuse(const QDBusMessage& message, const QString& errorName, const QString& text)
{
    m_connection.send(message.createErrorReply(errorName, text));
}

QString KWinScriptService::introspect(const QString&) const
{
    return QString::fromLatin1(introspection);
}

bool KWinScriptService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != interfaceName)
        return false; // introspection and unknown interfaces: QtDBus answers
    // Who calls comes first: nothing else of the message is looked at for anyone but KWin.
    if (m_kwinOwner.isEmpty() || message.service() != m_kwinOwner) {
        refuse(message, u"org.freedesktop.DBus.Error.AccessDenied"_s,
               u"Only KWin may call Quilby's window interface."_s);
        return true;
    }

    const QString member = message.member();
    QVariantList arguments;
    // Unpacked before the method is chosen, so the type checks below see QVariantMap and QString
    // instead of D-Bus wrappers. Surplus arguments are ignored.
    for (const QVariant& argument : message.arguments())
        arguments.append(plain(argument));
    const auto argumentIs = [&arguments](qsizetype index, QMetaType::Type type) {
        return index < arguments.size() && arguments.at(index).typeId() == type;
    };
    // Returns true because the call has been dealt with, by an error; false would pass it on to
    // QtDBus.
    const auto invalid = [this, &message] {
        refuse(message, u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"Unexpected arguments."_s);
        return true;
    };

    if (member == u"Commands"_s) {
        // One waiting call at a time: an earlier one is answered, empty, and this one waits.
        if (m_waiting)
            answerWaiting();
        // Marked before it is stored, since answerWaiting() hands the stored message to reply(),
        // which looks at the mark.
        message.setDelayedReply(true);
        m_waiting = message;
        if (m_requests.isEmpty())
            m_holdTimer.start();
        else
            answerWaiting();
        return true;
    }
    if (member == u"Hello"_s || member == u"Windows"_s) {
        if (!argumentIs(0, QMetaType::QVariantMap))
            return invalid();
        // Here and below the reply goes out before the signal, so the caller does not wait for
        // what the slots do.
        reply(message);
        const Snapshot snapshot = snapshotOf(arguments.at(0));
        if (member == u"Hello"_s)
            Q_EMIT hello(snapshot);
        else
            Q_EMIT windowsListed(snapshot);
        return true;
    }
    if (member == u"WindowAdded"_s || member == u"WindowChanged"_s) {
        // A missing argument, one of the wrong type and a map that fromVariant() does not accept
        // all end in the same refusal.
        const std::optional<KWinWindow> window =
            argumentIs(0, QMetaType::QVariantMap) ? KWinWindow::fromVariant(arguments.at(0)) : std::nullopt;
        if (!window)
            return invalid();
        reply(message);
        if (member == u"WindowAdded"_s)
            Q_EMIT windowAdded(*window);
        else
            Q_EMIT windowChanged(*window);
        return true;
    }
    if (member == u"WindowActivated"_s) {
        if (!argumentIs(0, QMetaType::QVariantMap))
            return invalid();
        reply(message);
        // Unlike for an added or changed window, a map without a usable window is not refused: the
        // signal passes on whatever fromVariant() returns.
        Q_EMIT windowActivated(KWinWindow::fromVariant(arguments.at(0)));
        return true;
    }
    if (member == u"WindowRemoved"_s || member == u"Unsupported"_s) {
        if (!argumentIs(0, QMetaType::QString))
            return invalid();
        reply(message);
        if (member == u"WindowRemoved"_s)
            Q_EMIT windowRemoved(textOf(arguments.at(0)));
        else
            Q_EMIT unsupported(textOf(arguments.at(0)));
        return true;
    }
    if (member == u"OwnWindow"_s) {
        // The key comes first and KWin's identifier second. Both are strings, so a swapped pair
        // would pass this check.
        if (!argumentIs(0, QMetaType::QString) || !argumentIs(1, QMetaType::QString))
            return invalid();
        reply(message);
        Q_EMIT ownWindowShown(textOf(arguments.at(0)), textOf(arguments.at(1)));
        return true;
    }
    refuse(message, u"org.freedesktop.DBus.Error.UnknownMethod"_s, u"No such method."_s);
    return true;
}
