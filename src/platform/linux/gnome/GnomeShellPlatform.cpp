/*
 * Follows windows and focus on GNOME through an extension inside the shell, and acts on windows
 * through it. start() subscribes and receives the full window list; after that, D-Bus signals keep
 * m_windows and m_focusedID current, and announceFront() turns them into applicationActivated.
 * Signals about windows and focus are ignored until m_subscribed is set, and a lost shell or
 * stopped extension clears both list and flag. Quilby's own windows are tracked apart in
 * m_ownWindows, under keys used in messages to the extension. While there is no subscription,
 * m_remedy supplies the wording and the install action.
 */
#include "platform/linux/gnome/GnomeShellPlatform.h"

#include <algorithm>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QWidget>
#include <QWindow>

#include "core/ProductInfo.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/gnome/GnomeShellExtension.h"

using namespace Qt::StringLiterals;

namespace {

// How long a request to act on windows may take before Quilby stops waiting: the shell
// answers within milliseconds unless it hangs.
constexpr int actionTimeoutMs = 2000;
// How long the probes at start may take.
constexpr int probeTimeoutMs = 2000;
// The most text taken from one field of the extension's messages.
constexpr qsizetype textLimit = 4096;

const QString service = QString::fromUtf16(GnomeShellExtension::busName);
const QString path = QString::fromUtf16(GnomeShellExtension::objectPath);
const QString interface = QString::fromUtf16(GnomeShellExtension::interfaceName);

const QString reinstall = u"Run \"%1\", then log out and back in."_s.arg(GnomeShellExtension::installCommand);

// The fields are read in the order in which the extension sends them, so this line and the message
// format must change together. Reading moves the argument's position even though it is const. The
// cuts limit the text that is kept.
GnomeShellPlatform::Record readRecord(const QDBusArgument& argument)
{
    GnomeShellPlatform::Record record;
    argument.beginStructure();
    argument >> record.id >> record.shellAppID >> record.wmClass >> record.title >> record.pid >> record.focused;
    argument.endStructure();
    record.shellAppID.truncate(textLimit);
    record.wmClass.truncate(textLimit);
    record.title.truncate(textLimit);
    return record;
}

std::vector<GnomeShellPlatform::Record> readRecords(const QVariant& value)
{
    std::vector<GnomeShellPlatform::Record> records;
    // readRecord continues from this argument's current position, so each call takes the next
    // element until the array ends.
    const QDBusArgument list = value.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd())
        records.push_back(readRecord(list));
    list.endArray();
    return records;
}

// Turns a failed call into text for the user. The known D-Bus error names get specific advice;
// other errors are quoted, cut to 200 characters.
QString whyNot(const QDBusMessage& reply)
{
    const QString error = reply.errorName();
    if (error == u"org.freedesktop.DBus.Error.AccessDenied"_s) {
        return u"Quilby's GNOME Shell extension serves only the Quilby it was installed for, and this one is "
               u"another. "_s +
               reinstall;
    }
    if (error == u"org.freedesktop.DBus.Error.UnknownObject"_s ||
        error == u"org.freedesktop.DBus.Error.UnknownMethod"_s)
        return u"Quilby's GNOME Shell extension is not active. "_s + reinstall;
    return u"Quilby's GNOME Shell extension did not answer (%1)."_s.arg(reply.errorMessage().left(200));
}

} // namespace

// m_remedy is built from m_bus, so m_bus must be declared before it in the class. Connecting the
// signals does not subscribe; start() does that.
GnomeShellPlatform::GnomeShellPlatform(QDBusConnection connection, QObject* parent)
    : DesktopBackend(parent), m_bus(std::move(connection)), m_remedy(m_bus, QCoreApplication::applicationFilePath())
{
    connect(&m_remedy, &DesktopRemedy::changed, this, &Platform::permissionsChanged);
    // Only the shell's own connection can send these: QtDBus compares the sender with the
    // owner of the shell's name.
    m_bus.connect(service, path, interface, u"WindowChanged"_s, this, SLOT(onWindowChanged(QDBusMessage)));
    m_bus.connect(service, path, interface, u"WindowRemoved"_s, this, SLOT(onWindowRemoved(QDBusMessage)));
    m_bus.connect(service, path, interface, u"FocusChanged"_s, this, SLOT(onFocusChanged(QDBusMessage)));
    m_bus.connect(service, path, interface, u"Ready"_s, this, SLOT(onReady()));
    m_bus.connect(service, path, interface, u"Stopped"_s, this, SLOT(onStopped()));
    // Only the loss of the name is watched. A shell that comes back is noticed through the Ready
    // signal, which leads to a new subscription.
    m_shellWatcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_shellWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // On Wayland the shell is the display server: without it there is nothing to guard.
        removeAll();
        m_subscribed = false;
        Q_EMIT permissionsChanged();
        Q_EMIT desktopLost();
    });
}

// send() does not wait for an answer, so a hanging shell cannot hold up the exit.
GnomeShellPlatform::~GnomeShellPlatform()
{
    for (const OwnWindow& own : m_ownWindows) {
        QDBusMessage message = method(u"UnpinOwnWindow"_s);
        message << own.key;
        m_bus.send(message);
    }
}

// Without a bus connection interface() is null, hence the check before asking. A failed query
// counts as not running.
bool GnomeShellPlatform::shellRuns(const QDBusConnection& connection)
{
    const QDBusConnectionInterface* bus = connection.interface();
    return connection.isConnected() && bus && bus->isServiceRegistered(service).value();
}

bool GnomeShellPlatform::extensionAnswers(const QDBusConnection& connection)
{
    if (!connection.isConnected())
        return false;
    // Introspection tells whether the object is there without asking the extension itself.
    const QDBusMessage reply =
        connection.call(QDBusMessage::createMethodCall(service, u"/app/quilby"_s,
                                                       u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s),
                        QDBus::Block, probeTimeoutMs);
    // The parent node is introspected and searched for its child's name, which must match the last
    // part of objectPath.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toString().contains(u"<node name=\"ShellExtension\""_s);
}

QDBusMessage GnomeShellPlatform::method(const QString& name) const
{
    return QDBusMessage::createMethodCall(service, path, interface, name);
}

// Blocks for up to timeout. Returns nothing on success, otherwise the reason as text for the user.
std::optional<QString> GnomeShellPlatform::start(std::chrono::milliseconds timeout)
{
    return takeSubscription(m_bus.call(method(u"Subscribe"_s), QDBus::Block, int(timeout.count())));
}

// Handles the answer to Subscribe for both start() and subscribeLater(). Either failure empties
// the window list and keeps the reason in m_failure; success merges the shell's list into
// m_windows.
std::optional<QString> GnomeShellPlatform::takeSubscription(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        removeAll();
        m_subscribed = false;
        m_failure = whyNot(reply);
        return m_failure;
    }
    const QList<QVariant> arguments = reply.arguments();
    // A valid answer has two parts, the protocol version and the window list. The version is
    // checked before the list is read, since another version may lay out its records differently.
    if (arguments.size() != 2 || arguments.at(0).toUInt() != GnomeShellExtension::protocolVersion) {
        removeAll();
        m_subscribed = false;
        m_failure = u"Quilby's GNOME Shell extension comes from another version of Quilby. "_s + reinstall;
        return m_failure;
    }
    // The shell's list replaces Quilby's: windows it no longer lists are gone, the others keep
    // the order in which they came to the front.
    const std::vector<Record> records = readRecords(arguments.at(1));
    std::erase_if(m_windows, [&records](const Window& window) {
        return std::none_of(records.cbegin(), records.cend(), [&window](const Record& r) { return r.id == window.id; });
    });
    // 0 stands for no focused window, and remains if no record is marked as focused.
    quint64 focused = 0;
    for (const Record& record : records) {
        update(windowOf(record));
        if (record.focused)
            focused = record.id;
    }
    // permissionsChanged goes out only when the subscription is new; a repeated one refreshes the
    // windows silently.
    const bool wasSubscribed = std::exchange(m_subscribed, true);
    m_failure.clear();
    if (!wasSubscribed)
        Q_EMIT permissionsChanged();
    // Focusing the same window again would raise its activation number for nothing, so an
    // unchanged focus is left alone.
    if (focused != m_focusedID)
        focus(focused);
    return std::nullopt;
}

// Blocks while it asks for the list again and returns the ids it added. It can add to m_windows,
// so pointers into that container must not be kept across the call.
QList<quint64> GnomeShellPlatform::learnNewWindows()
{
    QList<quint64> added;
    const QDBusMessage reply = m_bus.call(method(u"Subscribe"_s), QDBus::Block, actionTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return added;
    // Only the windows Quilby has not heard of yet: the news of windows that went, of titles
    // and of the focus follows this answer, in order, and is taken as it comes.
    for (const Record& record : readRecords(reply.arguments().at(1))) {
        if (!find(record.id)) {
            update(windowOf(record));
            added << record.id;
        }
    }
    return added;
}

void GnomeShellPlatform::subscribeLater()
{
    // The watcher is a child of this object, so the handler cannot run after the backend is gone.
    QDBusPendingCallWatcher* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(method(u"Subscribe"_s), actionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Nobody waits for this result; a failure stays readable in m_failure.
        static_cast<void>(takeSubscription(call->reply()));
    });
}

void GnomeShellPlatform::onReady()
{
    // The extension (re)started: it knows nothing of Quilby until asked again.
    subscribeLater();
}

void GnomeShellPlatform::onStopped()
{
    // m_frontKey survives this, so if the same application is in front after a new subscription,
    // it is not announced a second time.
    removeAll();
    m_subscribed = false;
    m_failure = u"Quilby's GNOME Shell extension was turned off, so Quilby cannot see which app is in front. Turn "
                u"it on again in GNOME's Extensions app."_s;
    Q_EMIT permissionsChanged();
}

void GnomeShellPlatform::onWindowChanged(const QDBusMessage& message)
{
    if (!m_subscribed || message.arguments().size() != 1)
        return;
    update(windowOf(readRecord(message.arguments().constFirst().value<QDBusArgument>())));
    // The front application can change without a focus signal: the focused window may be described
    // only after its focus was reported, or may change its class or process.
    announceFront();
}

void GnomeShellPlatform::onWindowRemoved(const QDBusMessage& message)
{
    if (!m_subscribed || message.arguments().size() != 1)
        return;
    const quint64 id = message.arguments().constFirst().toULongLong();
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [id](const Window& w) { return w.id == id; });
    if (found == m_windows.end())
        return;
    // Copied before the erase, which invalidates found. Own windows give an empty ID, so closing
    // one does not report an application as ended.
    const QString bundleID = found->own ? QString() : found->application.bundleID;
    m_windows.erase(found);
    if (m_focusedID == id)
        m_focusedID = 0;
    // The application's last window went: it is gone for the session.
    if (!bundleID.isEmpty() && applicationWindows(bundleID).empty())
        Q_EMIT applicationTerminated(bundleID);
}

void GnomeShellPlatform::onFocusChanged(const QDBusMessage& message)
{
    if (!m_subscribed || message.arguments().size() != 1)
        return;
    focus(message.arguments().constFirst().toULongLong());
}

// Copies what the shell reported. The application, location and own flag are filled in by
// identify(), and the focus mark is read by takeSubscription() alone.
GnomeShellPlatform::Window GnomeShellPlatform::windowOf(const Record& record)
{
    Window window;
    window.id = record.id;
    window.shellAppID = record.shellAppID;
    window.wmClass = record.wmClass;
    window.title = record.title;
    window.pid = record.pid;
    return window;
}

// Adds an unknown window or refreshes a known one, keeping its activation number. The returned
// reference is good only until m_windows changes.
GnomeShellPlatform::Window& GnomeShellPlatform::update(const Window& description)
{
    Window* window = find(description.id);
    if (!window) {
        m_windows.push_back(description);
        identify(m_windows.back());
        return m_windows.back();
    }
    // Titles change often while the lookup in identify() depends on these three fields alone, so
    // it is repeated only when one of them differs.
    const bool sameApplication = window->shellAppID == description.shellAppID &&
                                 window->wmClass == description.wmClass && window->pid == description.pid;
    window->title = description.title;
    if (!sameApplication) {
        window->shellAppID = description.shellAppID;
        window->wmClass = description.wmClass;
        window->pid = description.pid;
        identify(*window);
    }
    return *window;
}

// Decides which application a window belongs to: Quilby itself first, then the shell's desktop
// entry, then a match by window class, and finally the raw name.
void GnomeShellPlatform::identify(Window& window)
{
    window.location.clear();
    const QString bundleID = ProductInfo::bundleID;
    // One match is enough. The process ID recognises this process; the two names also catch
    // windows of Quilby with another process ID.
    window.own = window.pid == quint32(QCoreApplication::applicationPid()) || window.wmClass == bundleID ||
                 window.shellAppID == bundleID + u".desktop"_s;
    if (window.own) {
        window.application = FrontmostApplication{u"Quilby"_s, bundleID, 0};
        return;
    }
    // The shell knows the desktop entry of most windows; the others are matched as their
    // app_id or WM_CLASS names them, as entries list it in StartupWMClass.
    QString shellID = window.shellAppID;
    // Entries are looked up without their suffix of eight characters: "org.gnome.Nautilus.desktop"
    // becomes "org.gnome.Nautilus".
    if (shellID.endsWith(u".desktop"_s))
        shellID.chop(8);
    const DesktopEntryIndex& index = m_catalogue.index();
    const DesktopEntryIndex::Entry* entry = shellID.isEmpty() ? nullptr : index.find(shellID);
    // Runs when the shell named no entry and also when the index does not know the one it named.
    // The class is tried both as a GTK application ID and as WM_CLASS.
    if (!entry && !window.wmClass.isEmpty()) {
        DesktopEntryIndex::WindowIdentity identity;
        identity.gtkApplicationID = window.wmClass;
        identity.wmClass = window.wmClass;
        entry = index.match(identity);
    }
    if (entry) {
        window.application = FrontmostApplication{entry->name, entry->id, 0};
        window.location = entry->path;
        return;
    }
    // Without an entry the location stays empty, which keeps the window out of
    // runningApplications(). If both names are empty, so is the bundle ID.
    const QString raw = !shellID.isEmpty() ? shellID : window.wmClass;
    window.application = FrontmostApplication{raw, raw, 0};
}

// The ID is stored even when the window is still unknown, so that a later description can complete
// it. The counter gives the latest focused window the highest number, which applicationWindows()
// sorts by.
void GnomeShellPlatform::focus(quint64 id)
{
    m_focusedID = id;
    if (Window* window = find(id))
        window->activatedAt = ++m_activations;
    announceFront();
}

GnomeShellPlatform::Window* GnomeShellPlatform::find(quint64 id)
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [id](const Window& w) { return w.id == id; });
    return found == m_windows.end() ? nullptr : &*found;
}

// Null both when nothing has the focus and when the focused window has not been described yet.
const GnomeShellPlatform::Window* GnomeShellPlatform::front() const
{
    if (m_focusedID == 0)
        return nullptr;
    const auto found =
        std::find_if(m_windows.cbegin(), m_windows.cend(), [this](const Window& w) { return w.id == m_focusedID; });
    return found == m_windows.cend() ? nullptr : &*found;
}

void GnomeShellPlatform::announceFront()
{
    const Window* window = front();
    // Nothing in front for a moment, or Quilby's own window: the application the user was
    // in is still the one to guard.
    if (!window || window->own)
        return;
    // Windows without an application ID are told apart by number: window 17 gets the key
    // "window:17".
    const QString key = window->application.bundleID.isEmpty() ? u"window:"_s + QString::number(window->id)
                                                               : window->application.bundleID;
    // Moving between two windows of one application announces nothing, and neither does a return
    // to it from Quilby's own window, as m_frontKey is left alone there.
    if (key == m_frontKey)
        return;
    m_frontKey = key;
    Q_EMIT applicationActivated(window->application);
}

// Drops the windows without reporting their applications as terminated: they may still run, Quilby
// just cannot see them.
void GnomeShellPlatform::removeAll()
{
    m_windows.clear();
    m_focusedID = 0;
}

// Lists an application's windows from the least to the most recently focused; equal numbers keep
// their order in m_windows. The pointers are good only until m_windows changes. An empty ID
// matches nothing, so unrelated nameless windows are not taken for one application.
std::vector<const GnomeShellPlatform::Window*> GnomeShellPlatform::applicationWindows(const QString& bundleID) const
{
    std::vector<const Window*> windows;
    if (bundleID.isEmpty())
        return windows;
    for (const Window& window : m_windows) {
        if (!window.own && window.application.bundleID == bundleID)
            windows.push_back(&window);
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window* a, const Window* b) { return a->activatedAt < b->activatedAt; });
    return windows;
}

// Goes on after a success, since all the windows are meant to be acted on, and in the given order.
// Each call may block for two seconds, so three windows of a hanging shell can take six. True
// means that at least one was accepted.
bool GnomeShellPlatform::actOnWindows(const QString& methodName, const QList<quint64>& ids)
{
    bool any = false;
    for (const quint64 id : ids) {
        QDBusMessage message = method(methodName);
        message << QVariant::fromValue<qulonglong>(id);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, actionTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().constFirst().toBool())
            any = true;
    }
    return any;
}

bool GnomeShellPlatform::actOnApplication(const QString& methodName, const QString& bundleID)
{
    QList<quint64> ids;
    // The ids are copied out because the pointers may not survive learnNewWindows() below.
    for (const Window* window : applicationWindows(bundleID))
        ids << window->id;
    if (actOnWindows(methodName, ids))
        return true;
    if (!m_subscribed)
        return false;
    // A window that opened a moment ago may not have reached Quilby yet, and those it knows
    // may have closed a moment ago: the shell's own list says for sure, before Quilby
    // concludes that the application does not run.
    const QList<quint64> added = learnNewWindows();
    QList<quint64> newer;
    // Only windows from the fresh list are tried in this second round; the others were already
    // refused above.
    for (const Window* window : applicationWindows(bundleID)) {
        if (added.contains(window->id))
            newer << window->id;
    }
    return actOnWindows(methodName, newer);
}

bool GnomeShellPlatform::activateRunningApplication(const QString& bundleID)
{
    // Every window comes forward, the one the user used last at the end, so it ends in front.
    return actOnApplication(u"Activate"_s, bundleID);
}

bool GnomeShellPlatform::hideRunningApplication(const QString& bundleID)
{
    return actOnApplication(u"Minimize"_s, bundleID);
}

bool GnomeShellPlatform::quitRunningApplication(const QString& bundleID)
{
    // Each window is asked to close, as its own close button would; nothing is killed.
    return actOnApplication(u"Close"_s, bundleID);
}

std::optional<QString> GnomeShellPlatform::applicationLocation(const QString& bundleID)
{
    return m_catalogue.location(bundleID);
}

void GnomeShellPlatform::openApplication(const QString& location)
{
    DesktopEntryIndex::launch(location);
}

QList<InstalledAppOption> GnomeShellPlatform::installedApplications()
{
    return m_catalogue.installedApplications();
}

// Offers each application once, with the location of its first listed window. Windows without a
// desktop entry are skipped, because they have no location to open later.
QList<InstalledAppOption> GnomeShellPlatform::runningApplications()
{
    QList<InstalledAppOption> options;
    QSet<QString> seen;
    for (const Window& window : m_windows) {
        const FrontmostApplication& app = window.application;
        if (window.own || window.location.isEmpty() || app.name.isEmpty() || seen.contains(app.bundleID))
            continue;
        seen.insert(app.bundleID);
        options.append(InstalledAppOption{app.bundleID, app.name, window.location});
    }
    return options;
}

AppIcon GnomeShellPlatform::applicationIcon(const QString& location)
{
    return DesktopEntryIndex::icon(location);
}

// While a window of Quilby is in front this returns nothing, although applicationActivated last
// named the application before it.
std::optional<FrontmostApplication> GnomeShellPlatform::frontmostApplication()
{
    const Window* window = front();
    if (!window || window->own)
        return std::nullopt;
    return window->application;
}

std::optional<QString> GnomeShellPlatform::focusedWindowTitle()
{
    const Window* window = front();
    if (!window || window->own)
        return std::nullopt;
    return window->title;
}

// Without a subscription the row shows the remedy's current state and button label; with one, a
// fixed text that says what the extension is for.
PermissionWording GnomeShellPlatform::permissionWording() const
{
    PermissionWording wording = PermissionWording::linuxDesktop();
    if (!m_subscribed) {
        wording.windowTitles = m_remedy.wording();
        wording.windowTitlesRequestLabel = m_remedy.actionLabel();
        return wording;
    }
    wording.windowTitles = {u"puzzlepiece.extension"_s, u"GNOME Shell Extension"_s,
                            u"Quilby's extension tells it which window is in front"_s};
    return wording;
}

void GnomeShellPlatform::requestWindowTitles()
{
    // With a working subscription there is nothing to repair. Otherwise the remedy's changed
    // signal is passed on as permissionsChanged when its state moves.
    if (!m_subscribed)
        m_remedy.apply();
}

QString GnomeShellPlatform::name() const
{
    return u"gnome"_s;
}

// The result is sent to the extension as a number, so the enum's values are part of the protocol.
// A window that refuses focus is settled first, whatever its widget's attributes say.
GnomeShellPlatform::Focus GnomeShellPlatform::focusOf(const QWindow& window)
{
    if (window.flags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return Focus::never;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == &window && widget->testAttribute(Qt::WA_ShowWithoutActivating))
            return Focus::onRequest;
    }
    return Focus::asTheShellDecides;
}

// Returns the entry of one of Quilby's windows, creating it on first use. The signals are
// connected only on creation, so repeated calls do not connect them twice. The reference is good
// only until m_ownWindows changes.
GnomeShellPlatform::OwnWindow& GnomeShellPlatform::track(QWindow& window)
{
    const auto found = std::find_if(m_ownWindows.begin(), m_ownWindows.end(),
                                    [&window](const OwnWindow& own) { return own.window == &window; });
    if (found != m_ownWindows.end())
        return *found;
    // The handlers below capture this key and not the entry's address, because entries can move or
    // go when the list changes.
    const quint32 key = ++m_nextOwnKey;
    m_ownWindows.push_back(OwnWindow{&window, key, false});
    // A window shown again is a new window to the shell, and a moved one must be placed.
    const auto placeAgain = [this, key] {
        const auto own = std::find_if(m_ownWindows.cbegin(), m_ownWindows.cend(),
                                      [key](const OwnWindow& o) { return o.key == key; });
        // Windows tracked merely because activate() was called are not pinned and are left alone
        // here, as are hidden ones.
        if (own != m_ownWindows.cend() && own->pinned && own->window && own->window->isVisible())
            pin(*own);
    };
    connect(&window, &QWindow::visibleChanged, this, placeAgain);
    connect(&window, &QWindow::xChanged, this, placeAgain);
    connect(&window, &QWindow::yChanged, this, placeAgain);
    connect(&window, &QWindow::widthChanged, this, placeAgain);
    connect(&window, &QWindow::heightChanged, this, placeAgain);
    // The window is already being destroyed, so the handler uses the key alone: it forgets the
    // entry and tells the extension to do the same.
    connect(&window, &QObject::destroyed, this, [this, key] {
        std::erase_if(m_ownWindows, [key](const OwnWindow& own) { return own.key == key; });
        QDBusMessage message = method(u"UnpinOwnWindow"_s);
        message << key;
        m_bus.send(message);
    });
    return m_ownWindows.back();
}

// Sends the window's current position and size as one structure of four integers, with its key,
// title and focus rule. Nothing waits for an answer, so frequent moves do not block.
void GnomeShellPlatform::pin(const OwnWindow& own)
{
    const QWindow* window = own.window;
    if (!window)
        return;
    QDBusArgument frame;
    frame.beginStructure();
    frame << window->x() << window->y() << window->width() << window->height();
    frame.endStructure();
    QDBusMessage message = method(u"PinOwnWindow"_s);
    message << own.key << window->title() << QVariant::fromValue(frame) << quint32(focusOf(*window));
    m_bus.send(message);
}

void GnomeShellPlatform::keepOnEveryDesktop(QWindow& window)
{
    OwnWindow& own = track(window);
    // A pinned window is kept up to date by the handlers from track(), so a second call has
    // nothing to send.
    if (own.pinned)
        return;
    // Set before sending so that later moves and shows find the mark and pin the window again.
    own.pinned = true;
    pin(own);
}

// Asks for the focus without pinning: track() supplies the key, but pinned stays as it was. Only
// the size is sent, not the position.
void GnomeShellPlatform::activate(QWindow& window)
{
    const OwnWindow& own = track(window);
    QDBusArgument size;
    size.beginStructure();
    size << window.width() << window.height();
    size.endStructure();
    QDBusMessage message = method(u"ActivateOwnWindow"_s);
    message << own.key << window.title() << QVariant::fromValue(size);
    m_bus.send(message);
}
