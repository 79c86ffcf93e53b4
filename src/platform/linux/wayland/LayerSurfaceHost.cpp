#include "platform/linux/wayland/LayerSurfaceHost.h"

#include <utility>

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/linux/wayland/WaylandConnection.h"
#include <wayland-client.h>
// The protocol names an argument "namespace", which C++ reserves.
#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

using namespace Qt::StringLiterals;

namespace {

const zwlr_layer_surface_v1_listener layerListener{
    [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
        static_cast<LayerSurfaceHost*>(data)->configured(serial);
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<LayerSurfaceHost*>(data)->closedByCompositor(); },
};

const wl_callback_listener frameListener{
    [](void* data, wl_callback*, uint32_t) { static_cast<LayerSurfaceHost*>(data)->frameDone(); },
};

// The screen a window's position counts from.
QRect screenAround(const QRect& geometry)
{
    const QScreen* screen = QGuiApplication::screenAt(geometry.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

LayerSurfaceHost::LayerSurfaceHost(const Globals& globals, QWidget& widget, WindowSystemHints::FloatingWindow kind,
                                   QObject* parent)
    : QObject(parent), m_globals(globals), m_widget(&widget), m_kind(kind)
{
    // The scene holds the widget as Qt's own views would; the widget keeps its size and
    // position, which say where the surface goes.
    const bool shown = widget.isVisible();
    m_proxy = m_scene.addWidget(&widget);
    // The scene shows what it takes in; the widget stays shown or hidden as its owner
    // left it. Mapped from the start, a panel would stand in the corner of the screen,
    // and one that takes the keyboard would keep it from every application.
    if (!shown)
        widget.hide();
    connect(&m_scene, &QGraphicsScene::changed, this, &LayerSurfaceHost::sceneChanged);
    widget.installEventFilter(this);
    if (shown)
        map();
}

LayerSurfaceHost::~LayerSurfaceHost()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
    unmap();
    // The widget belongs to whoever made it, not to the scene.
    if (m_proxy && m_widget)
        m_proxy->setWidget(nullptr);
}

QPointF LayerSurfaceHost::scenePosition(QPointF surfacePoint) const
{
    return m_proxy->scenePos() + surfacePoint;
}

QPoint LayerSurfaceHost::screenPosition(QPointF surfacePoint) const
{
    return m_widget ? m_widget->pos() + surfacePoint.toPoint() : surfacePoint.toPoint();
}

bool LayerSurfaceHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            map();
            break;
        case QEvent::Hide:
            unmap();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LayerSurfaceHost::map()
{
    if (m_surface || !m_widget || !m_globals.connection->isOpen())
        return;
    m_surface = wl_compositor_create_surface(m_globals.compositor);
    wl_surface_set_user_data(m_surface, this);
    const bool island = m_kind == WindowSystemHints::FloatingWindow::island;
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(m_globals.layerShell, m_surface, nullptr,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                           island ? "quilby-island" : "quilby-panel");
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &layerListener, this);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface, keyboardInteractivity());
    zwlr_layer_surface_v1_set_anchor(m_layerSurface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    place();
    // The first commit carries no picture: the compositor answers with a configure.
    wl_surface_commit(m_surface);
    m_globals.connection->flush();
}

quint32 LayerSurfaceHost::keyboardInteractivity() const
{
    switch (m_kind) {
    case WindowSystemHints::FloatingWindow::panelTakingFocus:
        // A panel that asks for typing holds the keyboard while it is shown.
        return ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    case WindowSystemHints::FloatingWindow::popover:
        // The popover has the keyboard until the user clicks elsewhere, which is how it
        // learns to close; a compositor too old for that lets it hold the keyboard until
        // it closes.
        return m_globals.layerShellVersion >= ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND_SINCE_VERSION
                   ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                   : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    case WindowSystemHints::FloatingWindow::island:
    case WindowSystemHints::FloatingWindow::panelNeverFocused:
        break;
    }
    // Never taken from the application the user is in.
    return ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
}

void LayerSurfaceHost::keyboardEntered()
{
    // The scene is as active as a window of ours that has the keyboard focus, and as in
    // such a window the keys go to the widget that had the focus, else to the first that
    // takes it by tabbing.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&m_scene, &activate);
    if (m_widget)
        m_proxy->setFocus(m_widget->focusWidget() ? Qt::ActiveWindowFocusReason : Qt::TabFocusReason);
}

void LayerSurfaceHost::keyboardLeft(bool stillShown)
{
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&m_scene, &deactivate);
    if (stillShown && m_kind == WindowSystemHints::FloatingWindow::popover && m_widget)
        m_widget->hide();
}

void LayerSurfaceHost::unmap()
{
    if (m_frame) {
        wl_callback_destroy(m_frame);
        m_frame = nullptr;
    }
    if (m_layerSurface) {
        zwlr_layer_surface_v1_destroy(m_layerSurface);
        m_layerSurface = nullptr;
    }
    if (m_surface) {
        wl_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    m_buffers = {};
    m_configured = false;
    m_mapped = false;
    m_globals.connection->flush();
}

void LayerSurfaceHost::place()
{
    if (!m_layerSurface || !m_widget)
        return;
    const QRect geometry = m_widget->geometry();
    // Positions count from the top-left corner of the widget's screen, which is where the
    // surface is anchored.
    const QRect screen = screenAround(geometry);
    const QPoint offset = geometry.topLeft() - screen.topLeft();
    zwlr_layer_surface_v1_set_size(m_layerSurface, uint32_t(std::max(1, geometry.width())),
                                   uint32_t(std::max(1, geometry.height())));
    zwlr_layer_surface_v1_set_margin(m_layerSurface, offset.y(), 0, 0, offset.x());
    if (m_mapped) {
        m_dirty = QRegion(QRect(QPoint(), geometry.size()));
        if (!m_frame)
            draw();
    } else {
        wl_surface_commit(m_surface);
    }
    m_globals.connection->flush();
}

void LayerSurfaceHost::configured(quint32 serial)
{
    zwlr_layer_surface_v1_ack_configure(m_layerSurface, serial);
    if (!m_configured) {
        m_configured = true;
        m_dirty = QRegion(QRect(QPoint(), m_widget ? m_widget->size() : QSize()));
        draw();
    }
}

void LayerSurfaceHost::closedByCompositor()
{
    // The output went away, or the compositor said no: shown again, it asks again.
    unmap();
}

void LayerSurfaceHost::frameDone()
{
    wl_callback_destroy(m_frame);
    m_frame = nullptr;
    if (!m_dirty.isEmpty())
        draw();
}

void LayerSurfaceHost::sceneChanged(const QList<QRectF>& region)
{
    const QPointF origin = m_proxy->scenePos();
    for (const QRectF& rect : region)
        m_dirty += rect.translated(-origin).toAlignedRect();
    if (m_configured && !m_frame)
        draw();
}

void LayerSurfaceHost::draw()
{
    if (!m_configured || !m_widget || m_dirty.isEmpty())
        return;
    const QSize size = m_widget->size();
    if (size.isEmpty())
        return;
    ShmBuffer* target = nullptr;
    for (std::unique_ptr<ShmBuffer>& buffer : m_buffers) {
        if (buffer && buffer->size() != size)
            buffer.reset();
        if (!buffer) {
            buffer = std::make_unique<ShmBuffer>(m_globals.shm, size);
            buffer->stale = QRegion(QRect(QPoint(), size));
            // A change that found both pictures with the compositor is drawn as soon as
            // one comes back, even if nothing changes after it; not from inside the
            // release, which may be of a picture that drawing replaces.
            buffer->setOnRelease([this] {
                if (!std::exchange(m_waitingForBuffer, false))
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (!m_frame)
                            draw();
                    },
                    Qt::QueuedConnection);
            });
        }
        if (!target && buffer->isValid() && !buffer->isBusy())
            target = buffer.get();
    }
    if (!target) {
        m_waitingForBuffer = true;
        return;
    }
    const QRegion damage = m_dirty & QRect(QPoint(), size);
    for (std::unique_ptr<ShmBuffer>& buffer : m_buffers)
        buffer->stale += damage;
    {
        QPainter painter(&target->image());
        painter.setClipRegion(target->stale);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(target->stale.boundingRect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_widget->render(&painter, QPoint(), target->stale, QWidget::DrawChildren);
    }
    target->stale = QRegion();
    m_dirty = QRegion();

    wl_surface_attach(m_surface, target->buffer(), 0, 0);
    for (const QRect& rect : damage)
        wl_surface_damage_buffer(m_surface, rect.x(), rect.y(), rect.width(), rect.height());
    m_frame = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frame, &frameListener, this);
    wl_surface_commit(m_surface);
    target->setBusy();
    m_mapped = true;
    m_globals.connection->flush();
}
