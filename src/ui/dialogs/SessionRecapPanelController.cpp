/*
 * Joins the recap view to a focus-taking floating panel and passes the fixed gap below the top
 * with each change of visibility.
 */
#include "ui/dialogs/SessionRecapPanelController.h"

#include "ui/dialogs/SessionRecapView.h"
#include "ui/kit/FloatingPanel.h"

using namespace Qt::StringLiterals;

SessionRecapPanelController::SessionRecapPanelController(FocusSessionStore& store, AnimationClock& clock,
                                                         WindowSystemHints* hints, QObject* parent)
    : QObject(parent),
      m_panel(std::make_unique<FloatingPanel>(FloatingPanel::Focus::takesFocus, hints, u"quilbyRecapPanel"_s)),
      m_view(new SessionRecapView(store, clock))
{
    // A callback, so the region comes from the view's size at the time of asking.
    m_panel->setContent(m_view, [this] { return FloatingPanel::regionOf(m_view->surfaceShape()); });
}

// Defined here because the unique_ptr needs the complete FloatingPanel to delete it.
SessionRecapPanelController::~SessionRecapPanelController() = default;

void SessionRecapPanelController::setVisible(bool visible)
{
    m_panel->setShown(visible, FloatingPanel::centredBelowTop(gapBelowTop));
}
