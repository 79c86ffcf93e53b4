#include "ui/kit/FloatingPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "windowing/WindowSystemHints.h"

using namespace Qt::StringLiterals;

namespace {

constexpr Qt::WindowFlags panelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;

WindowSystemHints::FloatingWindow hostedKind(FloatingPanel::Focus focus)
{
    switch (focus) {
    case FloatingPanel::Focus::takesFocus:
        return WindowSystemHints::FloatingWindow::panelTakingFocus;
    case FloatingPanel::Focus::focusOnRequest:
        break;
    case FloatingPanel::Focus::never:
        return WindowSystemHints::FloatingWindow::island;
    }
    return WindowSystemHints::FloatingWindow::panelNeverFocused;
}

} // namespace

FloatingPanel::FloatingPanel(Focus focus, WindowSystemHints* hints, const QString& name)
    : QWidget(nullptr, focus == Focus::never ? panelFlags | Qt::WindowDoesNotAcceptFocus : panelFlags), m_focus(focus),
      m_hints(hints)
{
    // Flags and attributes are final before the native window exists: changing them
    // afterwards would hide it.
    setObjectName(name);
    setWindowTitle(u"Quilby"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    if (focus != Focus::takesFocus)
        setAttribute(Qt::WA_ShowWithoutActivating);
    if (focus == Focus::never) {
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The content's size hint, height for its width included, is the panel's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_hosted = hints && hints->hostFloatingWindow(*this, hostedKind(focus));
    if (focus == Focus::never && !m_hosted) {
        // A dock window: window managers keep it above, on every desktop, and out of
        // taskbars, pagers and window cycling. Qt applies the type only to a window that
        // already exists, so the native window is made first (still hidden).
        winId();
        setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    }
}

// Hidden while still a panel: QWidget's destructor would hide the content only after this
// part is gone, and content that lays itself out anew as it hides (the island, whose mascot
// stops) would call back into a panel that no longer is one.
FloatingPanel::~FloatingPanel()
{
    hide();
}

void FloatingPanel::setContent(QWidget* content, ShapeProvider shape)
{
    layout()->addWidget(content);
    m_shape = std::move(shape);
    layout()->activate();
    updateShape();
}

std::optional<QRect> FloatingPanel::availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return std::nullopt;
        screen = screens.first();
    }
    return screen->availableGeometry();
}

QRegion FloatingPanel::regionOf(const QPainterPath& outline)
{
    return QRegion(outline.toFillPolygon().toPolygon());
}

FloatingPanel::Placement FloatingPanel::centredBelowTop(int gap)
{
    return [gap](const QRect& available, QSize size) {
        // The same rounding on both sides, whatever the parity of the widths.
        return QPoint(available.left() + (available.width() - size.width()) / 2, available.top() + gap);
    };
}

void FloatingPanel::place(const Placement& place)
{
    // The content may have changed just now; its new size counts before the panel is placed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
    if (const std::optional<QRect> area = availableArea())
        move(place(*area, size()));
}

void FloatingPanel::setShown(bool shown, const Placement& place)
{
    if (!shown) {
        hide();
        return;
    }
    this->place(place);
    if (!m_pinned && m_hints && !m_hosted) {
        winId(); // the window manager's hints need the native window
        if (QWindow* window = windowHandle()) {
            m_hints->keepOnEveryDesktop(*window);
            m_pinned = true;
        }
    }
    show();
    // A panel the desktop draws itself learns its final size only once shown: it is
    // placed again when that size arrives (see resizeEvent).
    m_placement = place;
    raise();
    // A panel the desktop draws itself takes the keyboard when it is shown, if it asks for it.
    if (m_focus == Focus::takesFocus && !m_hosted) {
        activateWindow();
        // The user is in the application that made the panel appear; a plain request
        // would lose to it under the window manager's focus-stealing rules.
        if (m_hints && windowHandle())
            m_hints->activate(*windowHandle());
    }
}

void FloatingPanel::updateShape()
{
    // With a compositor the transparent corners are blended away; without one they would
    // show as a dark box, so the window is cut to what the content draws.
    if ((m_hints && m_hints->isCompositing()) || !m_shape) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRegion shape = m_shape();
    if (shape != mask())
        setMask(shape);
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_hosted && m_placement && isVisible()) {
        if (const std::optional<QRect> area = availableArea())
            move(m_placement(*area, size()));
    }
    updateShape();
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_focus == Focus::never) {
        event->ignore();
        return;
    }
    // The window manager moves the panel where it can, so the move feels native.
    if (QWindow* window = windowHandle(); window && window->startSystemMove()) {
        event->accept();
        return;
    }
    m_dragOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragOffset) {
        event->ignore();
        return;
    }
    move(event->globalPosition().toPoint() - *m_dragOffset);
    event->accept();
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    event->accept();
}
