/*
 * Puts the approval form into a floating panel that takes focus, and shows or hides that panel on
 * request.
 */
#include "ui/dialogs/AppApprovalPanelController.h"

#include "ui/dialogs/AppApprovalModalView.h"
#include "ui/kit/FloatingPanel.h"

using namespace Qt::StringLiterals;

AppApprovalPanelController::AppApprovalPanelController(FocusSessionStore& store, AnimationClock& clock,
                                                       WindowSystemHints* hints, QObject* parent)
    : QObject(parent),
      m_panel(std::make_unique<FloatingPanel>(FloatingPanel::Focus::takesFocus, hints, u"quilbyApprovalPanel"_s)),
      m_view(new AppApprovalModalView(store, clock))
{
    // The region is computed from the view whenever the callback runs, so it follows the view's
    // current size.
    m_panel->setContent(m_view, [this] { return FloatingPanel::regionOf(m_view->surfaceShape()); });
}

// Defaulted here, where FloatingPanel is a complete type, as deleting the panel requires.
AppApprovalPanelController::~AppApprovalPanelController() = default;

void AppApprovalPanelController::setVisible(bool visible)
{
    m_panel->setShown(visible, FloatingPanel::centredBelowTop(gapBelowTop));
}
