/*
 * Puts the island's view in a floating window and keeps that window placed. The view's taps leave
 * through quilbyTapped, while its shape changes go straight to the panel without passing through
 * the controller's own methods. The constructor places the window once while it is still hidden;
 * reposition and show then hand the panel the same placement rule, so both put it in the same
 * spot.
 */
#include "ui/display/DynamicIslandPanelController.h"

#include "ui/display/DynamicIslandView.h"
#include "ui/kit/FloatingPanel.h"

using namespace Qt::StringLiterals;

DynamicIslandPanelController::DynamicIslandPanelController(FocusSessionStore& store, AnimationClock& clock,
                                                           WindowSystemHints* hints, QObject* parent)
    : QObject(parent), m_panel(std::make_unique<FloatingPanel>(FloatingPanel::Focus::never, hints, u"quilbyIsland"_s))
{
    m_view = new DynamicIslandView(store, clock);
    connect(m_view, &DynamicIslandView::tapped, this, &DynamicIslandPanelController::quilbyTapped);
    m_panel->setContent(m_view, [this] { return m_view->opaqueRegion(); });
    connect(m_view, &DynamicIslandView::shapeChanged, m_panel.get(), &FloatingPanel::updateShape);
    reposition();
}

DynamicIslandPanelController::~DynamicIslandPanelController() = default;

QWidget& DynamicIslandPanelController::panel() const
{
    return *m_panel;
}

QRect DynamicIslandPanelController::frameFor(const QRect& available, QSize size)
{
    // Centred with the same rounding on both sides, whatever the parity of the screen.
    const int left = available.left() + (available.width() - size.width()) / 2;
    // With the header's values this is 4 + 72 / 2 - 40 = 0: the window starts at the very top of
    // the available area and the island's centre lies 40 below it.
    const int top = available.top() + topGap + height / 2 - int(DynamicIslandView::centreY);
    return {QPoint(left, top), size};
}

QRect DynamicIslandPanelController::frameFor(const QRect& available) const
{
    return frameFor(available, m_view->sizeHint());
}

void DynamicIslandPanelController::reposition()
{
    // The view's size follows the store's expansion.
    m_view->updateGeometry();
    m_panel->place([](const QRect& available, QSize size) { return frameFor(available, size).topLeft(); });
}

void DynamicIslandPanelController::show()
{
    m_panel->setShown(true, [](const QRect& available, QSize size) { return frameFor(available, size).topLeft(); });
}
