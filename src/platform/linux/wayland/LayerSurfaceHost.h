#pragma once

#include <array>
#include <memory>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "platform/linux/wayland/ShmBuffer.h"
#include "windowing/WindowSystemHints.h"

class WaylandConnection;
struct wl_callback;
struct wl_compositor;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

// One of Quilby's floating windows drawn on a layer of the compositor, above the other
// windows and on every workspace, on our own connection: the widget never gets a window of
// its own. It lives in a graphics scene, which tells when its picture changes; the changed
// parts are painted by the widget's own code into shared-memory pictures, and a new picture
// is sent only when the compositor asks for the next frame. Showing, hiding, moving and
// resizing the widget through Qt maps, unmaps, places and sizes the surface.
class LayerSurfaceHost final : public QObject
{
    Q_OBJECT

public:
    struct Globals
    {
        WaylandConnection* connection = nullptr;
        wl_compositor* compositor = nullptr;
        wl_shm* shm = nullptr;
        zwlr_layer_shell_v1* layerShell = nullptr;
        quint32 layerShellVersion = 0;
    };

    LayerSurfaceHost(const Globals& globals, QWidget& widget, WindowSystemHints::FloatingWindow kind,
                     QObject* parent = nullptr);
    ~LayerSurfaceHost() override;
    Q_DISABLE_COPY_MOVE(LayerSurfaceHost)

    [[nodiscard]] QWidget* widget() const { return m_widget; }
    [[nodiscard]] wl_surface* surface() const { return m_surface; }
    // Mapped: the compositor configured the surface and has its first picture.
    [[nodiscard]] bool isMapped() const { return m_mapped; }
    [[nodiscard]] QGraphicsScene& scene() { return m_scene; }
    // Where a point of the surface lies in the scene and on the screen.
    [[nodiscard]] QPointF scenePosition(QPointF surfacePoint) const;
    [[nodiscard]] QPoint screenPosition(QPointF surfacePoint) const;

    // The compositor's news about the surface.
    void configured(quint32 serial);
    void closedByCompositor();
    void frameDone();
    void keyboardEntered();
    // stillShown: the surface was left for something else, not put away by us.
    void keyboardLeft(bool stillShown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void map();
    void unmap();
    [[nodiscard]] quint32 keyboardInteractivity() const;
    void place();
    void sceneChanged(const QList<QRectF>& region);
    void draw();

    Globals m_globals;
    QPointer<QWidget> m_widget;
    WindowSystemHints::FloatingWindow m_kind;
    QGraphicsScene m_scene;
    // The proxy deletes itself when the widget goes, possibly before this host does.
    QPointer<QGraphicsProxyWidget> m_proxy;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layerSurface = nullptr;
    wl_callback* m_frame = nullptr;
    bool m_configured = false;
    bool m_mapped = false;
    std::array<std::unique_ptr<ShmBuffer>, 2> m_buffers;
    // What changed since the last picture was sent.
    QRegion m_dirty;
    // Both pictures were with the compositor when there was something to draw.
    bool m_waitingForBuffer = false;
};
