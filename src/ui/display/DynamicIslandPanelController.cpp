#include "DynamicIslandPanelController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "DynamicIslandView.h"
#include "FocusSessionStore.h"
#include "WindowSystemHints.h"

using namespace Qt::StringLiterals;

DynamicIslandPanelController::DynamicIslandPanelController(FocusSessionStore& store, AnimationClock& clock,
                                                           std::function<void()> onQuilbyTapped,
                                                           WindowSystemHints* hints, QObject* parent)
    : QObject(parent), m_store(store), m_onQuilbyTapped(std::move(onQuilbyTapped)), m_hints(hints)
{
    // Flags are final before the window first exists: changing them later would hide it.
    m_panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_panel->setObjectName(u"quilbyIsland"_s);
    m_panel->setWindowTitle(u"Quilby"_s);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_panel->setFocusPolicy(Qt::NoFocus);
    m_view = new DynamicIslandView(
        store, clock,
        [this] {
            if (m_onQuilbyTapped)
                m_onQuilbyTapped();
        },
        m_panel.get());
    connect(m_view, &DynamicIslandView::shapeChanged, this, &DynamicIslandPanelController::updateShape);

    // Where the desktop draws floating windows itself, it takes the island, whole, before
    // any native window exists.
    m_hosted = m_hints && m_hints->hostFloatingWindow(*m_panel, WindowSystemHints::FloatingWindow::island);
    if (!m_hosted) {
        // A dock window: window managers keep it above, on every desktop, and out of
        // taskbars, pagers and window cycling. Qt applies the type only to a window that
        // already exists, so the native window is made first (still hidden).
        m_panel->winId();
        m_panel->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    }

    reposition();
}

DynamicIslandPanelController::~DynamicIslandPanelController() = default;

QRect DynamicIslandPanelController::frameFor(const QRect& available, QSize size)
{
    // Centred with the same rounding on both sides, whatever the parity of the screen.
    const int left = available.left() + (available.width() - size.width()) / 2;
    const int top = available.top() + topGap + height / 2 - int(DynamicIslandView::centreY);
    return {QPoint(left, top), size};
}

QRect DynamicIslandPanelController::frameFor(const QRect& available) const
{
    return frameFor(available, m_view->panelSize(m_store.isIslandExpanded()));
}

void DynamicIslandPanelController::reposition()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return;
        screen = screens.first();
    }
    const QRect frame = frameFor(screen->availableGeometry());
    m_panel->setGeometry(frame);
    m_view->setGeometry(QRect(QPoint(0, 0), frame.size()));
    updateShape();
}

void DynamicIslandPanelController::show()
{
    reposition();
    if (m_hints && !m_hosted && !m_panel->isVisible()) {
        m_panel->winId(); // the native window must exist for the window manager's hints
        if (QWindow* window = m_panel->windowHandle())
            m_hints->keepOnEveryDesktop(*window);
    }
    m_panel->show();
    m_panel->raise();
}

void DynamicIslandPanelController::updateShape()
{
    // With a compositor the transparent corners are blended away; without one they would
    // show as a black box, so the window is cut to what is drawn.
    if (m_hints && m_hints->isCompositing()) {
        if (!m_panel->mask().isEmpty())
            m_panel->clearMask();
        return;
    }
    const QRegion shape = m_view->opaqueRegion();
    if (shape != m_panel->mask())
        m_panel->setMask(shape);
}
