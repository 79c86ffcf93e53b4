#include "SessionRecapPanelController.h"

#include "FloatingPanel.h"
#include "SessionRecapView.h"

using namespace Qt::StringLiterals;

SessionRecapPanelController::SessionRecapPanelController(FocusSessionStore& store, AnimationClock& clock,
                                                         WindowSystemHints* hints, QObject* parent)
    : QObject(parent), m_panel(new FloatingPanel(FloatingPanel::Focus::takesFocus, hints, u"quilbyRecapPanel"_s)),
      m_view(new SessionRecapView(store, clock))
{
    m_panel->setContent(m_view, [this] { return m_view->surfaceShape(); });
}

SessionRecapPanelController::~SessionRecapPanelController()
{
    delete m_panel;
}

void SessionRecapPanelController::setVisible(bool visible)
{
    m_panel->setShown(visible, FloatingPanel::centredBelowTop(gapBelowTop));
}
