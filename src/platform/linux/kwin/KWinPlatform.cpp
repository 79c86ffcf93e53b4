/*
 * Keeps a picture of the desktop's windows, fed by a script running inside KWin, and answers from
 * it which application is in front, what runs and what the focused title is. News comes in through
 * the service's signals: a hello or a listing replaces the window list, later messages update or
 * remove one entry, and a change of front application is then announced. Commands go the other way
 * as small maps with an "op" and a window id or key. Quilby's own windows are tracked apart under
 * keys, because KWin's id for one is learnt only once it is shown. Nothing is reported as readable
 * until start() has loaded the script and its hello has come.
 */
#include "platform/linux/kwin/KWinPlatform.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QFileInfo>
#include <QWindow>

#include "core/ProductInfo.h"
#include "platform/linux/X11Windows.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// After KWin comes back, how long it may take before the script reports again.
constexpr auto restartTimeout = 15s;

// Reduces a desktop file name to its bare ID: "/opt/demo/demo.desktop" becomes "demo.desktop" and
// then "demo". A plain ID such as "org.kde.konsole" comes back as it is, and an empty name stays
// empty.
QString desktopFileID(const QString& desktopFileName)
{
    // Some programs give a path rather than an ID.
    QString id = QFileInfo(desktopFileName).fileName();
    // The suffix ".desktop" is 8 characters long, so the two must change together.
    if (id.endsWith(u".desktop"_s))
        id.chop(8);
    return id;
}

} // namespace

KWinPlatform::KWinPlatform(const QDBusConnection& connection, QString scriptFolder, QObject* parent)
    : DesktopBackend(parent), m_service(connection), m_script(connection, std::move(scriptFolder))
{
    // Single shot, since each return of KWin starts the wait afresh and the hello stops it.
    m_restartTimeout.setSingleShot(true);
    m_restartTimeout.setInterval(restartTimeout);
    connect(&m_restartTimeout, &QTimer::timeout, this, [this] {
        if (!m_scriptRunning)
            fail(u"KWin started again but Quilby's script did not report back, so Quilby cannot see which app is "
                 u"in front."_s);
    });

    connect(&m_service, &KWinScriptService::kwinOwnerChanged, this, &KWinPlatform::onKWinOwnerChanged);
    connect(&m_service, &KWinScriptService::hello, this, &KWinPlatform::onHello);
    // A full listing replaces what is known but, unlike a hello, leaves the running state and
    // Quilby's own windows alone.
    connect(&m_service, &KWinScriptService::windowsListed, this, [this](const KWinScriptService::Snapshot& snapshot) {
        replaceWindows(snapshot);
        announceFront();
    });
    // The reason comes from outside this process, so only its first 200 characters go into the
    // sentence shown to the user.
    connect(&m_service, &KWinScriptService::unsupported, this, [this](const QString& reason) {
        fail(u"KWin on this desktop does not offer what Quilby's script needs (%1), so Quilby cannot see which app "
             u"is in front."_s.arg(reason.left(200)));
    });
    // Added and changed share one path, so a change told for a window not known yet simply adds
    // it.
    connect(&m_service, &KWinScriptService::windowAdded, this, [this](const KWinWindow& window) { update(window); });
    connect(&m_service, &KWinScriptService::windowChanged, this, [this](const KWinWindow& window) { update(window); });
    connect(&m_service, &KWinScriptService::windowRemoved, this, &KWinPlatform::remove);
    // No window means that nothing has the focus. The front application announced last stays as it
    // is, so coming back to it reports nothing new.
    connect(&m_service, &KWinScriptService::windowActivated, this, [this](const std::optional<KWinWindow>& window) {
        if (!window) {
            m_activeID.clear();
            return;
        }
        // The window is stored before it becomes the active one, because active() finds only
        // windows in the list. The reference is used at once, before anything else can move the
        // list's elements.
        Window& known = update(*window);
        known.activatedAt = ++m_activations;
        m_activeID = known.description.id;
        announceFront();
    });
    // Ties KWin's id to the key Quilby gave its window. A key whose window has been destroyed in
    // the meantime is no longer found, and the message is dropped.
    connect(&m_service, &KWinScriptService::ownWindowShown, this, [this](const QString& key, const QString& id) {
        if (OwnWindow* own = ownByKey(key))
            own->kwinID = id;
    });
    connect(&m_script, &KWinScript::failed, this, &KWinPlatform::fail);
}

KWinPlatform::~KWinPlatform() = default;

// Needs a connected bus. An error in place of an answer counts as KWin not being there.
bool KWinPlatform::offeredBy(const QDBusConnection& connection)
{
    if (!connection.isConnected() || !connection.interface())
        return false;
    const QDBusReply<bool> registered = connection.interface()->isServiceRegistered(KWinScriptService::kwinService);
    return registered.isValid() && registered.value();
}

// Returns nothing on success, otherwise a sentence for the user. It blocks in a nested event loop
// until the script says hello, a failure is reported or the timeout passes.
std::optional<QString> KWinPlatform::start(std::chrono::milliseconds timeout)
{
    if (!m_service.isRegistered())
        return m_service.registrationError() + u", so it cannot hear from KWin."_s;
    if (m_service.kwinOwner().isEmpty())
        return u"KWin is not on the session bus, so Quilby cannot see which app is in front."_s;

    // Quilby waits here, before any window of its own shows, so that a KWin that does not
    // run the script is told to the user the way any other unusable desktop is.
    QEventLoop loop;
    // Captured by reference in the handler below, which is cut off before this function returns.
    std::optional<QString> failure;
    const QMetaObject::Connection ready = connect(this, &KWinPlatform::scriptReady, &loop, &QEventLoop::quit);
    const QMetaObject::Connection failed =
        connect(this, &KWinPlatform::scriptFailed, &loop, [&loop, &failure](const QString& reason) {
            failure = reason;
            loop.quit();
        });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    m_script.load();
    // Loading may already have failed or succeeded by now. A quit() sent before exec() has no
    // effect, so entering the loop then would wait for the whole timeout.
    if (!m_scriptRunning && !failure)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(ready);
    disconnect(failed);
    if (failure)
        return failure;
    // Neither signal came, so the loop ended by the timer. The seconds are cut to whole ones: 1500
    // ms reads as 1.
    if (!m_scriptRunning)
        return u"KWin did not start Quilby's script within %1 seconds, so Quilby cannot see which app is in front."_s
            .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    return std::nullopt;
}

// The single way into the failed state, for the script's loader, the service and the restart
// timer. The state is set before the signal, so that receivers already see it.
void KWinPlatform::fail(const QString& reason)
{
    m_scriptRunning = false;
    m_failure = reason;
    Q_EMIT scriptFailed(reason);
}

// The script is up, for the first time or after a restart. The windows are filled in before the
// two signals go out, so whoever reacts to them, start() included, finds the list complete.
void KWinPlatform::onHello(const KWinScriptService::Snapshot& snapshot)
{
    m_restartTimeout.stop();
    m_scriptRunning = true;
    m_failure.clear();
    m_generation = snapshot.generation;
    replaceWindows(snapshot);
    // A script started anew knows nothing of Quilby's own windows.
    for (OwnWindow& own : m_ownWindows) {
        // The ids came from the earlier script run; a visible window is announced again and gets
        // its id from the answer, a hidden one waits until it is shown.
        own.kwinID.clear();
        if (own.window && own.window->isVisible())
            expect(own);
    }
    announceFront();
    Q_EMIT scriptReady();
}

// Runs both when KWin goes (empty owner) and when one takes the name. Only the second loads the
// script and starts the wait for its hello.
void KWinPlatform::onKWinOwnerChanged(const QString& owner)
{
    // The script went with the KWin that went; the windows are told again by the next one.
    m_scriptRunning = false;
    // Cleared without reporting any application as ended, since the programs may well outlive
    // KWin. The key of the front application is kept too, so the same one in front afterwards is
    // not announced twice.
    m_windows.clear();
    m_activeID.clear();
    for (OwnWindow& own : m_ownWindows)
        own.kwinID.clear();
    if (owner.isEmpty())
        return;
    m_restartTimeout.start();
    m_script.load();
}

// Rebuilds the list from a snapshot while keeping what the snapshot does not carry: when each
// window was last active. Windows missing from it disappear without applicationTerminated.
void KWinPlatform::replaceWindows(const KWinScriptService::Snapshot& snapshot)
{
    // Moved out rather than copied, so update() below starts from an empty list and identifies
    // each window anew.
    std::vector<Window> previous = std::exchange(m_windows, {});
    for (const KWinWindow& description : snapshot.windows) {
        const auto known = std::find_if(previous.begin(), previous.end(), [&description](const Window& window) {
            return window.description.id == description.id;
        });
        Window& window = update(description);
        // The counter behind these numbers goes on across snapshots, so old and new values can
        // still be compared.
        if (known != previous.end())
            window.activatedAt = known->activatedAt;
    }
    m_activeID = snapshot.activeID;
    // A window already in front when the script first lists it has never been seen to activate.
    // Giving it a number makes it sort after its application's windows that still have 0.
    if (Window* front = find(m_activeID); front && front->activatedAt == 0)
        front->activatedAt = ++m_activations;
}

// The pointer leads into the vector and holds only until a window is added or removed.
KWinPlatform::Window* KWinPlatform::find(const QString& id)
{
    if (id.isEmpty())
        return nullptr;
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [&id](const Window& window) { return window.description.id == id; });
    return found == m_windows.end() ? nullptr : &*found;
}

// Null when nothing is active, and also when the active id names a window that is not in the list.
const KWinPlatform::Window* KWinPlatform::active() const
{
    const auto found = std::find_if(m_windows.cbegin(), m_windows.cend(),
                                    [this](const Window& window) { return window.description.id == m_activeID; });
    return m_activeID.isEmpty() || found == m_windows.cend() ? nullptr : &*found;
}

// Adds the window or refreshes it, and returns the stored entry. The reference is good until the
// list next changes.
KWinPlatform::Window& KWinPlatform::update(const KWinWindow& description)
{
    Window* window = find(description.id);
    if (!window) {
        // The list is bounded: when full, the entry at its front makes room, whichever window that
        // is.
        if (m_windows.size() >= std::size_t(KWinWindow::maxWindows))
            m_windows.erase(m_windows.begin());
        m_windows.push_back(Window{description, {}, {}, false, 0});
        window = &m_windows.back();
        identify(*window);
        return *window;
    }
    // The application, its location and the own mark follow from these four fields only. A new
    // title alone, the frequent case, therefore needs no lookup in the catalogue.
    const bool sameIdentity = window->description.desktopFileName == description.desktopFileName &&
                              window->description.resourceClass == description.resourceClass &&
                              window->description.processID == description.processID &&
                              window->description.kind == description.kind;
    // Only the description is replaced, so the activation number survives.
    window->description = description;
    if (!sameIdentity)
        identify(*window);
    return *window;
}

// Derives whose window this is. Quilby's own are settled first and return early, so neither the
// catalogue nor the window's kind can rename them.
void KWinPlatform::identify(Window& window)
{
    const KWinWindow& description = window.description;
    // The window may have been matched before under another identity, and not every branch below
    // sets a location.
    window.location.clear();
    // The process ID covers this process; the two names also catch a window of Quilby that belongs
    // to another process.
    window.own = description.processID == QCoreApplication::applicationPid() ||
                 desktopFileID(description.desktopFileName) == ProductInfo::bundleID ||
                 description.resourceClass == ProductInfo::bundleID;
    if (window.own) {
        window.application = FrontmostApplication{u"Quilby"_s, ProductInfo::bundleID, description.processID};
        return;
    }
    DesktopEntryIndex::WindowIdentity identity;
    identity.kdeDesktopFile = description.desktopFileName;
    identity.wmClass = description.resourceClass;
    if (const DesktopEntryIndex::Entry* entry = m_catalogue.index().match(identity)) {
        window.application = FrontmostApplication{entry->name, entry->id, description.processID};
        window.location = entry->path;
    } else {
        // Without a desktop entry the name itself serves as both name and ID. The location stays
        // empty, which keeps such a window out of runningApplications().
        const QString fallback = description.desktopFileName.isEmpty() ? description.resourceClass
                                                                       : desktopFileID(description.desktopFileName);
        window.application = FrontmostApplication{fallback, fallback, description.processID};
    }
    // The desktop's own windows are reported as such, whatever program draws them.
    switch (description.kind) {
    case KWinWindow::Kind::desktop:
        window.application.bundleID = X11Windows::desktopWindowID;
        break;
    case KWinWindow::Kind::dock:
        window.application.bundleID = X11Windows::dockWindowID;
        break;
    case KWinWindow::Kind::notification:
        window.application.bundleID = X11Windows::notificationWindowID;
        break;
    case KWinWindow::Kind::normal:
    case KWinWindow::Kind::other:
        break;
    }
}

// Forgets a window and reports the application as ended when no other window carries its ID. An
// unknown id is ignored.
void KWinPlatform::remove(const QString& id)
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [&id](const Window& window) { return window.description.id == id; });
    if (found == m_windows.end())
        return;
    // Copied, because erasing the element makes the iterator invalid while the ID is still needed
    // below.
    const FrontmostApplication application = found->application;
    const bool counted = !found->own && !application.bundleID.isEmpty();
    m_windows.erase(found);
    if (m_activeID == id)
        m_activeID.clear();
    if (!counted)
        return;
    const bool lastOne = std::none_of(m_windows.cbegin(), m_windows.cend(), [&application](const Window& window) {
        return window.application.bundleID == application.bundleID;
    });
    if (lastOne)
        Q_EMIT applicationTerminated(application.bundleID);
}

// Reports the front application only when it differs from the one reported last. Going from A to
// Quilby and back to A reports A once; A, B, A reports three times.
void KWinPlatform::announceFront()
{
    const Window* window = active();
    // Nothing in front for a moment, or Quilby's own window: the application the user was
    // in is still the one to guard.
    if (!window || window->own)
        return;
    // Windows of no known application have no ID to tell them apart, so each counts by its own
    // window id.
    const QString key =
        window->application.bundleID.isEmpty() ? u"window:"_s + window->description.id : window->application.bundleID;
    if (key == m_frontKey)
        return;
    m_frontKey = key;
    Q_EMIT applicationActivated(window->application);
}

// Gives the application's ordinary windows, without docks, notifications and Quilby's own. The
// pointers lead into the window list and must not be kept past its next change.
std::vector<const KWinPlatform::Window*> KWinPlatform::applicationWindows(const QString& bundleID) const
{
    std::vector<const Window*> windows;
    if (bundleID.isEmpty())
        return windows;
    for (const Window& window : m_windows) {
        if (!window.own && window.description.kind == KWinWindow::Kind::normal &&
            window.application.bundleID == bundleID)
            windows.push_back(&window);
    }
    // Windows activated in the order A, B, A with C never used have the numbers A 3, B 2, C 0 and
    // come out as C, B, A. Those still at 0 keep their order in the list.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Window* a, const Window* b) { return a->activatedAt < b->activatedAt; });
    return windows;
}

// Sends one command per window, in the order of last use. The flag says that there was a script
// and a window to ask, not that KWin has carried it out.
void KWinPlatform::requestEach(const QString& op, const QString& bundleID, bool* any)
{
    const std::vector<const Window*> windows = applicationWindows(bundleID);
    *any = m_scriptRunning && !windows.empty();
    if (!*any)
        return;
    for (const Window* window : windows)
        m_service.request({{u"op"_s, op}, {u"id"_s, window->description.id}});
}

bool KWinPlatform::activateRunningApplication(const QString& bundleID)
{
    // Every window comes forward, the one the user used last at the end, so it ends in front.
    bool any = false;
    requestEach(u"activate"_s, bundleID, &any);
    return any;
}

bool KWinPlatform::hideRunningApplication(const QString& bundleID)
{
    bool any = false;
    requestEach(u"minimize"_s, bundleID, &any);
    return any;
}

bool KWinPlatform::quitRunningApplication(const QString& bundleID)
{
    // Each window is asked to close, as its own close button would; nothing is killed.
    bool any = false;
    requestEach(u"close"_s, bundleID, &any);
    return any;
}

std::optional<QString> KWinPlatform::applicationLocation(const QString& bundleID)
{
    return m_catalogue.location(bundleID);
}

void KWinPlatform::openApplication(const QString& location)
{
    DesktopEntryIndex::launch(location);
}

QList<InstalledAppOption> KWinPlatform::installedApplications()
{
    return m_catalogue.installedApplications();
}

// Lists each application once, taken from its first suitable window. One without a name or a
// desktop entry is left out, as it could not be shown or opened again.
QList<InstalledAppOption> KWinPlatform::runningApplications()
{
    QList<InstalledAppOption> options;
    QSet<QString> seen;
    for (const Window& window : m_windows) {
        const FrontmostApplication& app = window.application;
        if (window.own || window.description.kind != KWinWindow::Kind::normal || window.location.isEmpty() ||
            app.name.isEmpty() || seen.contains(app.bundleID))
            continue;
        seen.insert(app.bundleID);
        options.append(InstalledAppOption{app.bundleID, app.name, window.location});
    }
    return options;
}

AppIcon KWinPlatform::applicationIcon(const QString& location)
{
    return DesktopEntryIndex::icon(location);
}

QSet<QString> KWinPlatform::systemComponentBundleIDs() const
{
    // Plasma's shell and launcher are in the common table of system applications; here are
    // the desktop's windows by their type, whatever program draws them.
    return {X11Windows::desktopWindowID, X11Windows::dockWindowID, X11Windows::notificationWindowID};
}

// Unlike the announcements, this does not hold on to the last application: with Quilby or nothing
// in front there is no answer.
std::optional<FrontmostApplication> KWinPlatform::frontmostApplication()
{
    const Window* window = active();
    if (!window || window->own)
        return std::nullopt;
    return window->application;
}

std::optional<QString> KWinPlatform::focusedWindowTitle()
{
    const Window* window = active();
    if (!window || window->own)
        return std::nullopt;
    return window->description.caption;
}

// The owner is asked as well as the flag, so both the script and the KWin it runs in must be
// there.
bool KWinPlatform::canReadWindowTitles()
{
    return m_scriptRunning && !m_service.kwinOwner().isEmpty();
}

PermissionWording KWinPlatform::permissionWording() const
{
    PermissionWording wording = PermissionWording::linuxDesktop();
    wording.windowTitles.subtitle = u"Reads active window titles through a KWin script"_s;
    return wording;
}

QString KWinPlatform::name() const
{
    return u"kwin"_s;
}

// Has no answer until KWin has reported the window as shown, and again none once it is hidden.
std::optional<QString> KWinPlatform::kwinWindowID(const QWindow& window) const
{
    for (const OwnWindow& own : m_ownWindows) {
        if (own.window == &window && !own.kwinID.isEmpty())
            return own.kwinID;
    }
    return std::nullopt;
}

KWinPlatform::OwnWindow* KWinPlatform::ownByKey(const QString& key)
{
    const auto found =
        std::find_if(m_ownWindows.begin(), m_ownWindows.end(), [&key](const OwnWindow& own) { return own.key == key; });
    return found == m_ownWindows.end() ? nullptr : &*found;
}

// Finds the entry of one of Quilby's windows or makes it, connecting the window's signals only
// that once. The reference is good until an entry is added or removed.
KWinPlatform::OwnWindow& KWinPlatform::track(QWindow& window)
{
    const auto found = std::find_if(m_ownWindows.begin(), m_ownWindows.end(),
                                    [&window](const OwnWindow& own) { return own.window == &window; });
    if (found != m_ownWindows.end())
        return *found;

    // The counter only goes up, so the key of a destroyed window is not given to a later one. The
    // handlers below capture the key, not the entry, since entries move when the vector changes.
    const QString key = u"window-"_s + QString::number(++m_nextOwnKey);
    OwnWindow added;
    added.window = &window;
    added.key = key;
    m_ownWindows.push_back(std::move(added));
    connect(&window, &QWindow::visibleChanged, this, [this, key](bool visible) {
        OwnWindow* own = ownByKey(key);
        if (!own)
            return;
        // The id belongs to the showing that just ended or has not been matched yet, so it is
        // dropped either way.
        own->kwinID.clear();
        if (visible) {
            expect(*own);
        } else {
            // From here activate() no longer asks for focus directly but leaves the wish for the
            // next showing.
            own->announced = false;
            m_service.request({{u"op"_s, u"forget"_s}, {u"key"_s, key}});
        }
    });
    // Follows a pinned window while it is visible. Both coordinates are sent whichever of them
    // changed; moves made while hidden go out with the next expect().
    const auto place = [this, key] {
        OwnWindow* own = ownByKey(key);
        if (!own || !own->pin || !own->window || !own->window->isVisible())
            return;
        m_service.request(
            {{u"op"_s, u"place"_s}, {u"key"_s, key}, {u"x"_s, own->window->x()}, {u"y"_s, own->window->y()}});
    };
    connect(&window, &QWindow::xChanged, this, place);
    connect(&window, &QWindow::yChanged, this, place);
    // Looked up by key, as the guarded pointer no longer leads to a window that is being
    // destroyed.
    connect(&window, &QObject::destroyed, this, [this, key] {
        std::erase_if(m_ownWindows, [&key](const OwnWindow& own) { return own.key == key; });
        m_service.request({{u"op"_s, u"forget"_s}, {u"key"_s, key}});
    });
    return m_ownWindows.back();
}

// Describes a window to the script so that it can recognise it and treat it as asked. Callers make
// sure that the window is visible; a later call with the same key passes on changed wishes, such
// as a new pin.
void KWinPlatform::expect(OwnWindow& own)
{
    QWindow* window = own.window;
    if (!window)
        return;
    // The wish for focus is taken out as it is sent, so it holds for one showing and a later one
    // does not take the keyboard again.
    QVariantMap command{{u"op"_s, u"expect"_s},
                        {u"key"_s, own.key},
                        {u"caption"_s, window->title()},
                        {u"width"_s, window->width()},
                        {u"height"_s, window->height()},
                        {u"pin"_s, own.pin},
                        {u"takesFocus"_s, !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)},
                        // Qt's mark of a widget shown without taking the focus from the user's
                        // application (it still takes it when the user turns to it).
                        {u"showsQuietly"_s, window->property("_q_showWithoutActivating").toBool()},
                        {u"focus"_s, std::exchange(own.focusWhenShown, false)}};
    // Only a pinned window is put where Quilby placed it; the others go where KWin puts them.
    if (own.pin) {
        command.insert(u"x"_s, window->x());
        command.insert(u"y"_s, window->y());
    }
    own.announced = true;
    m_service.request(command);
}

// Lasting: the pin is stored with the entry and goes out each time the window is shown. Repeated
// calls send nothing.
void KWinPlatform::keepOnEveryDesktop(QWindow& window)
{
    OwnWindow& own = track(window);
    if (own.pin)
        return;
    own.pin = true;
    if (window.isVisible())
        expect(own);
}

// Asks for focus at once if the script has been told of the window. Otherwise the wish is stored
// and travels with expect(), now for a window that was already visible, or when it is next shown.
void KWinPlatform::activate(QWindow& window)
{
    OwnWindow& own = track(window);
    if (own.announced) {
        m_service.request({{u"op"_s, u"focus"_s}, {u"key"_s, own.key}});
        return;
    }
    own.focusWhenShown = true;
    if (window.isVisible())
        expect(own);
}
