#include "StickyNotePanelController.h"

#include "FloatingPanel.h"
#include "StickyNoteView.h"

using namespace Qt::StringLiterals;

StickyNotePanelController::StickyNotePanelController(FocusSessionStore& store, AnimationClock& clock,
                                                     WindowSystemHints* hints, QObject* parent)
    : QObject(parent), m_panel(new FloatingPanel(FloatingPanel::Focus::focusOnRequest, hints, u"quilbyStickyNote"_s)),
      m_view(new StickyNoteView(store, clock))
{
    m_panel->setContent(m_view, [this] { return m_view->surfaceShape(); });
    connect(m_view, &StickyNoteView::shapeChanged, m_panel, &FloatingPanel::updateShape);
}

StickyNotePanelController::~StickyNotePanelController()
{
    delete m_panel;
}

void StickyNotePanelController::setVisible(bool visible)
{
    m_panel->setShown(visible, placement());
}

FloatingPanel::Placement StickyNotePanelController::placement()
{
    return [](const QRect& available, QSize size) {
        return QPoint(available.left() + available.width() - size.width() - (noteGap - StickyNoteView::sideMargin),
                      available.top() + noteGap - StickyNoteView::topMargin);
    };
}
