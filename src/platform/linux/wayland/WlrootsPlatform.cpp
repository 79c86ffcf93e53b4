/*
 * Keeps a list of the compositor's open windows and derives from it which application is in front
 * and which have gone. Protocol events fill a Toplevel's pending fields, onDone() makes them
 * current and notes the windows that came forward, and once the batch is handled announceChanges()
 * compares with m_frontKey and m_running and emits the signals. Requests go the other way: an
 * application's ID is resolved to its windows, whose handles get the request. m_toplevels owns the
 * Toplevel objects, while m_cameForward holds plain pointers to them.
 */
#include "platform/linux/wayland/WlrootsPlatform.h"

#include <algorithm>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "core/ProductInfo.h"
#include "platform/linux/BoundedText.h"
#include "platform/linux/wayland/LayerSurfaces.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include <wayland-client.h>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 managerVersion = 3;
constexpr quint32 seatVersion = 1;

} // namespace

// One window as the compositor describes it. Events change the pending fields; a done
// event makes them the window's state.
struct WlrootsPlatform::Toplevel
{
    WlrootsPlatform* platform = nullptr;
    // Destroyed by WlrootsPlatform, not by a destructor of this struct: whoever takes an entry out
    // of m_toplevels destroys its handle first.
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    QString pendingTitle;
    QString pendingAppID;
    bool pendingActivated = false;
    bool pendingMinimized = false;

    // Known from the first done on.
    bool described = false;
    QString title;
    QString appID;
    bool activated = false;
    bool minimized = false;
    FrontmostApplication application;
    // The application's desktop entry; empty when it has none.
    QString location;
    // When it last came to the front (0: never since we watch).
    quint64 activatedAt = 0;

    [[nodiscard]] bool isQuilby() const { return appID == ProductInfo::bundleID; }
    // Windows whose application has an empty ID are told apart by the address of their handle, so
    // that a switch between two of them still counts as a change of front.
    [[nodiscard]] QString frontKey() const
    {
        return application.bundleID.isEmpty() ? u"toplevel:"_s + QString::number(quintptr(handle))
                                              : application.bundleID;
    }

    static void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
    {
        static_cast<Toplevel*>(data)->pendingTitle = BoundedText::fromUtf8(title);
    }
    static void onAppID(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appID)
    {
        static_cast<Toplevel*>(data)->pendingAppID = BoundedText::fromUtf8(appID);
    }
    static void onOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void onOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        auto* self = static_cast<Toplevel*>(data);
        // The array lists the states that hold now, not what changed, so both flags start from
        // false; an empty array leaves the window neither activated nor minimised.
        self->pendingActivated = false;
        self->pendingMinimized = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                self->pendingActivated = true;
            else if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED)
                self->pendingMinimized = true;
        }
    }
    static void onDone(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* self = static_cast<Toplevel*>(data);
        self->platform->onDone(*self);
    }
    static void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* self = static_cast<Toplevel*>(data);
        self->platform->onClosed(*self);
    }
    static void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr zwlr_foreign_toplevel_handle_v1_listener listener{
        &onTitle, &onAppID, &onOutputEnter, &onOutputLeave, &onState, &onDone, &onClosed, &onParent};
};

WlrootsPlatform::WlrootsPlatform(std::unique_ptr<WaylandConnection> connection, QObject* parent)
    : DesktopBackend(parent), m_connection(std::move(connection))
{
    m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        m_connection->bind(&zwlr_foreign_toplevel_manager_v1_interface, 1, managerVersion));
    m_seat = static_cast<wl_seat*>(m_connection->bind(&wl_seat_interface, 1, seatVersion));
    if (m_manager) {
        static constexpr zwlr_foreign_toplevel_manager_v1_listener listener{&WlrootsPlatform::onToplevel,
                                                                            &WlrootsPlatform::onFinished};
        zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &listener, this);
    }
    m_layerSurfaces = std::make_unique<LayerSurfaces>(*m_connection);
    connect(m_connection.get(), &WaylandConnection::eventsHandled, this, &WlrootsPlatform::announceChanges);
    // No applicationTerminated goes out for the applications dropped here: m_running is emptied
    // without a comparison, and desktopLost stands for all of them. The destructor later finds
    // m_toplevels empty and destroys no handle twice.
    connect(m_connection.get(), &WaylandConnection::lost, this, [this] {
        // The windows went with the compositor; none is left to act on.
        for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        m_cameForward.clear();
        m_toplevels.clear();
        m_running.clear();
        Q_EMIT desktopLost();
    });
    // The windows that are open already, and which of them is in front.
    m_connection->roundtrip();
    // Each successful round trip ends in eventsHandled, so announceChanges() already records
    // m_frontKey and m_running here, before the caller has an object to connect to. The window in
    // front at the start is there to be read through frontmostApplication().
    m_connection->roundtrip();
}

WlrootsPlatform::~WlrootsPlatform()
{
    // Everything bound through the connection goes before it: the layer surfaces hold a reference
    // to it, and m_connection, being a member, disconnects only after this body. The flush at the
    // end sends the destroy requests.
    m_layerSurfaces.reset();
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_connection->flush();
}

bool WlrootsPlatform::offeredBy(const WaylandConnection& connection)
{
    return connection.isOpen() && connection.offers(zwlr_foreign_toplevel_manager_v1_interface.name);
}

void WlrootsPlatform::onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WlrootsPlatform*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->platform = self;
    toplevel->handle = handle;
    // The listener keeps this address, which stays the same when m_toplevels grows, because the
    // vector moves the pointers and not the objects. It is attached at once, as events that reach
    // a handle without a listener are dropped.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &Toplevel::listener, toplevel.get());
    self->m_toplevels.push_back(std::move(toplevel));
}

void WlrootsPlatform::onFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
{
    // The compositor stopped sending windows; the list stays as it was.
    auto* self = static_cast<WlrootsPlatform*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(self->m_manager);
    // Null keeps the destructor from destroying it again and makes canReadWindowTitles() return
    // false.
    self->m_manager = nullptr;
}

void WlrootsPlatform::onDone(Toplevel& toplevel)
{
    toplevel.title = toplevel.pendingTitle;
    toplevel.minimized = toplevel.pendingMinimized;
    // The desktop entry is looked up on the first done and when the app_id changes, not at each
    // new title. The first needs its own test: a window that has sent no app_id compares empty
    // with empty and would count as unchanged.
    if (!toplevel.described || toplevel.appID != toplevel.pendingAppID) {
        toplevel.appID = toplevel.pendingAppID;
        toplevel.location.clear();
        toplevel.application = {};
        if (toplevel.isQuilby()) {
            toplevel.application = FrontmostApplication{u"Quilby"_s, ProductInfo::bundleID, 0};
        } else {
            // Most app_ids are the desktop-file ID; some are the name the program gives its
            // windows, which entries list as StartupWMClass.
            DesktopEntryIndex::WindowIdentity identity;
            identity.gtkApplicationID = toplevel.appID;
            identity.wmClass = toplevel.appID;
            if (const DesktopEntryIndex::Entry* entry = m_catalogue.index().match(identity)) {
                toplevel.application = FrontmostApplication{entry->name, entry->id, 0};
                toplevel.location = entry->path;
            } else {
                // Without an entry the app_id serves as both name and ID, and location stays
                // empty, which keeps the window out of runningApplications() but not out of
                // applicationActivated.
                toplevel.application = FrontmostApplication{toplevel.appID, toplevel.appID, 0};
            }
        }
    }
    toplevel.described = true;
    // Only the step from inactive to active counts. If A, B and A again come forward in one batch
    // and get 7, 8 and 9, A ends at 9 and B at 8, and m_cameForward holds A, B, A.
    if (toplevel.pendingActivated && !toplevel.activated) {
        toplevel.activatedAt = ++m_activations;
        m_cameForward.push_back(&toplevel);
    }
    toplevel.activated = toplevel.pendingActivated;
}

void WlrootsPlatform::onClosed(Toplevel& toplevel)
{
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    // The next line destroys toplevel, so pointers to it have to leave m_cameForward too, or
    // announceFront() would follow them into freed memory. A window that came forward and closed
    // within one batch is therefore not announced.
    std::erase(m_cameForward, &toplevel);
    std::erase_if(m_toplevels, [&toplevel](const std::unique_ptr<Toplevel>& item) { return item.get() == &toplevel; });
}

WlrootsPlatform::Toplevel* WlrootsPlatform::front() const
{
    Toplevel* front = nullptr;
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels) {
        if (toplevel->described && toplevel->activated && (!front || toplevel->activatedAt > front->activatedAt))
            front = toplevel.get();
    }
    return front;
}

void WlrootsPlatform::announceChanges()
{
    // When the application in front goes and another takes its place, applicationActivated for the
    // new one precedes applicationTerminated for the old, and m_frontKey already names the new
    // one, so it is not cleared.
    announceFront();
    announceTerminations();
}

void WlrootsPlatform::announceTerminations()
{
    // Counted by application rather than by window: an application whose window changes
    // its app_id has gone as well.
    QSet<QString> running;
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels) {
        if (toplevel->described && !toplevel->isQuilby() && !toplevel->application.bundleID.isEmpty())
            running.insert(toplevel->application.bundleID);
    }
    // If m_running is {a, b} and the windows now belong to {b, c}, gone is {a}, and c is just
    // remembered. m_running is replaced before the signals, so a slot that causes another round
    // trip does not report the same end twice.
    const QSet<QString> gone = m_running - running;
    m_running = std::move(running);
    // Started again later, it comes to the front anew.
    if (gone.contains(m_frontKey))
        m_frontKey.clear();
    for (const QString& bundleID : gone)
        Q_EMIT applicationTerminated(bundleID);
}

void WlrootsPlatform::announceFront()
{
    // Each window that came forward since the last read, then the one in front now: the
    // user who turned to the primary and straight back to a detour has left the primary.
    std::vector<Toplevel*> sequence = std::exchange(m_cameForward, {});
    sequence.push_back(front());
    for (const Toplevel* toplevel : sequence) {
        // Nothing in front for a moment, or Quilby's own window: the application the user
        // was in is still the one to guard.
        if (!toplevel || toplevel->isQuilby())
            continue;
        // With a in front, and p and then a coming forward in one batch, the sequence is p, a, a:
        // p and a are announced, and the last a equals m_frontKey and is skipped.
        const QString key = toplevel->frontKey();
        if (key == m_frontKey)
            continue;
        m_frontKey = key;
        Q_EMIT applicationActivated(toplevel->application);
    }
}

std::vector<WlrootsPlatform::Toplevel*> WlrootsPlatform::applicationWindows(const QString& bundleID) const
{
    std::vector<Toplevel*> windows;
    // An empty ID would otherwise match the windows that have no application ID, and a request
    // would reach unrelated programs.
    if (bundleID.isEmpty())
        return windows;
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels) {
        if (toplevel->described && !toplevel->isQuilby() && toplevel->application.bundleID == bundleID)
            windows.push_back(toplevel.get());
    }
    // Ascending, so activatedAt values 5, 0 and 2 come out as 0, 2, 5; windows never activated go
    // first and, the sort being stable, keep their order in m_toplevels.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Toplevel* a, const Toplevel* b) { return a->activatedAt < b->activatedAt; });
    return windows;
}

bool WlrootsPlatform::activateRunningApplication(const QString& bundleID)
{
    const std::vector<Toplevel*> windows = applicationWindows(bundleID);
    if (windows.empty() || !m_seat)
        return false;
    // Every window comes forward, the one the user used last at the end, so it ends in front.
    for (Toplevel* toplevel : windows)
        zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_seat);
    m_connection->flush();
    return true;
}

bool WlrootsPlatform::hideRunningApplication(const QString& bundleID)
{
    const std::vector<Toplevel*> windows = applicationWindows(bundleID);
    if (windows.empty())
        return false;
    // Handles are kept rather than the Toplevel pointers, since the round trip below may run
    // onClosed() and delete a window. It also emits eventsHandled, so announceChanges() and its
    // signals run before this returns.
    QList<zwlr_foreign_toplevel_handle_v1*> handles;
    for (Toplevel* toplevel : windows) {
        zwlr_foreign_toplevel_handle_v1_set_minimized(toplevel->handle);
        handles.append(toplevel->handle);
    }
    // A compositor that minimises says so before it answers the next round trip; one that
    // ignores the request (sway, Hyprland) says nothing.
    if (!m_connection->roundtrip())
        return false;
    return std::any_of(m_toplevels.cbegin(), m_toplevels.cend(), [&handles](const std::unique_ptr<Toplevel>& t) {
        return handles.contains(t->handle) && t->minimized;
    });
}

bool WlrootsPlatform::quitRunningApplication(const QString& bundleID)
{
    const std::vector<Toplevel*> windows = applicationWindows(bundleID);
    if (windows.empty())
        return false;
    // Each window is asked to close, as its own close button would; nothing is killed.
    for (Toplevel* toplevel : windows)
        zwlr_foreign_toplevel_handle_v1_close(toplevel->handle);
    m_connection->flush();
    // True means that the windows were asked, not that they closed: a program may first show a
    // dialog or refuse. The end shows later, through onClosed() and announceTerminations().
    return true;
}

std::optional<QString> WlrootsPlatform::applicationLocation(const QString& bundleID)
{
    return m_catalogue.location(bundleID);
}

void WlrootsPlatform::openApplication(const QString& location)
{
    DesktopEntryIndex::launch(location);
}

QList<InstalledAppOption> WlrootsPlatform::installedApplications()
{
    return m_catalogue.installedApplications();
}

QList<InstalledAppOption> WlrootsPlatform::runningApplications()
{
    QList<InstalledAppOption> options;
    QSet<QString> seen;
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels) {
        const FrontmostApplication& app = toplevel->application;
        // Gives one option per application, from its first window with a desktop entry;
        // openApplication() needs that entry's location to start it.
        if (!toplevel->described || toplevel->isQuilby() || toplevel->location.isEmpty() || app.name.isEmpty() ||
            seen.contains(app.bundleID))
            continue;
        seen.insert(app.bundleID);
        options.append(InstalledAppOption{app.bundleID, app.name, toplevel->location});
    }
    return options;
}

AppIcon WlrootsPlatform::applicationIcon(const QString& location)
{
    return DesktopEntryIndex::icon(location);
}

std::optional<FrontmostApplication> WlrootsPlatform::frontmostApplication()
{
    const Toplevel* toplevel = front();
    // Empty while Quilby's own window is in front, whereas announceFront() lets the application
    // before it stand, so an empty answer does not mean that the application has ended.
    if (!toplevel || toplevel->isQuilby())
        return std::nullopt;
    return toplevel->application;
}

std::optional<QString> WlrootsPlatform::focusedWindowTitle()
{
    const Toplevel* toplevel = front();
    if (!toplevel || toplevel->isQuilby())
        return std::nullopt;
    return toplevel->title;
}

bool WlrootsPlatform::canReadWindowTitles()
{
    return m_connection->isOpen() && m_manager != nullptr;
}

PermissionWording WlrootsPlatform::permissionWording() const
{
    PermissionWording wording = PermissionWording::linuxDesktop();
    wording.windowTitles.subtitle = u"Reads active window titles through your compositor"_s;
    return wording;
}

QString WlrootsPlatform::name() const
{
    return u"wlroots"_s;
}

bool WlrootsPlatform::hostFloatingWindow(QWidget& window, FloatingWindow kind)
{
    return m_layerSurfaces->host(window, kind);
}

void WlrootsPlatform::activate(QWindow& window)
{
    // A window on a layer takes the keyboard by itself when it asks for typing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == &window && m_layerSurfaces->isHosted(*widget))
            return;
    }
    if (!m_seat)
        return;
    // Quilby's windows share one app_id, so the title picks among them; of two with the same title
    // the first listed is activated. If no title matches, nothing happens.
    for (const std::unique_ptr<Toplevel>& toplevel : m_toplevels) {
        if (toplevel->isQuilby() && toplevel->title == window.title()) {
            zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_seat);
            m_connection->flush();
            return;
        }
    }
}
