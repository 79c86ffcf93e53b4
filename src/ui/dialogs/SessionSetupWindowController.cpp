#include "ui/dialogs/SessionSetupWindowController.h"

#include <QVBoxLayout>
#include <QWidget>

#include "core/FocusSessionStore.h"
#include "sensing/PermissionsManager.h"
#include "ui/dialogs/SessionSetupView.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/QuilbyTheme.h"
#include "windowing/WindowSystemHints.h"

using namespace Qt::StringLiterals;

namespace {

// Room left on a short screen for the window manager's title bar and a panel.
constexpr int decorationAllowance = 48;

} // namespace

SessionSetupWindowController::SessionSetupWindowController(FocusSessionStore& store, PermissionsManager& permissions,
                                                           AnimationClock& clock, WindowSystemHints* hints,
                                                           QObject* parent)
    : QObject(parent), m_store(store), m_permissions(permissions), m_clock(clock), m_hints(hints)
{}

SessionSetupWindowController::~SessionSetupWindowController() = default;

void SessionSetupWindowController::createWindow()
{
    // Flags and attributes are final before the native window exists.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                      Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    m_window->setObjectName(u"quilbySetupWindow"_s);
    m_window->setWindowTitle(u"Quilby Companion"_s);
    if (m_hints && m_hints->isCompositing()) {
        m_window->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Nothing blends a translucent window here: the frosted layers go on a dark base.
        QPalette base = m_window->palette();
        base.setColor(QPalette::Window, QuilbyTheme::rgb(20, 21, 23));
        m_window->setPalette(base);
        m_window->setAutoFillBackground(true);
    }
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SessionSetupView(m_store, m_permissions, m_clock, m_hints);
    connect(m_view, &SessionSetupView::closeRequested, m_window.get(), &QWidget::close);
    if (m_loginItem)
        m_view->setLoginItem(*m_loginItem);
    layout->addWidget(m_view);

    // The form's size, shorter on a screen that cannot hold it: the form scrolls.
    int height = SessionSetupView::formHeight;
    const std::optional<QRect> area = FloatingPanel::availableArea();
    if (area)
        height = std::min(height, area->height() - decorationAllowance);
    m_window->setFixedSize(SessionSetupView::formWidth, height);
    if (area)
        m_window->move(area->left() + (area->width() - m_window->width()) / 2,
                       area->top() + (area->height() - m_window->height()) / 2);
}

void SessionSetupWindowController::show()
{
    if (!m_window)
        createWindow();
    m_store.refreshInstalledApps();
    m_permissions.refresh();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Asked for from the popover or the menu, the window comes forward even while another
    // application holds the focus.
    if (m_hints && m_window->windowHandle())
        m_hints->activate(*m_window->windowHandle());
}
