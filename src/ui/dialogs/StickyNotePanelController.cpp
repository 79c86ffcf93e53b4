/*
 * Joins the note's view to the floating panel that carries it: the view's tilted outline is the
 * panel's region, refreshed on each shapeChanged. Showing or hiding passes the corner placement
 * along.
 */
#include "ui/dialogs/StickyNotePanelController.h"

#include "ui/dialogs/StickyNoteView.h"
#include "ui/kit/FloatingPanel.h"

using namespace Qt::StringLiterals;

StickyNotePanelController::StickyNotePanelController(FocusSessionStore& store, AnimationClock& clock,
                                                     WindowSystemHints* hints, QObject* parent)
    : QObject(parent),
      m_panel(std::make_unique<FloatingPanel>(FloatingPanel::Focus::focusOnRequest, hints, u"quilbyStickyNote"_s)),
      m_view(new StickyNoteView(store, clock))
{
    m_panel->setContent(m_view, [this] { return FloatingPanel::regionOf(m_view->surfaceShape()); });
    connect(m_view, &StickyNoteView::shapeChanged, m_panel.get(), &FloatingPanel::updateShape);
}

StickyNotePanelController::~StickyNotePanelController() = default;

void StickyNotePanelController::setVisible(bool visible)
{
    m_panel->setShown(visible, placement());
}

FloatingPanel::Placement StickyNotePanelController::placement()
{
    // The window's transparent margin counts towards the gap: with 1920 available from 0, a
    // 306-wide window starts at 1602 and the note ends at 1602 + 18 + 270 = 1890.
    return [](const QRect& available, QSize size) {
        return QPoint(available.left() + available.width() - size.width() - (noteGap - StickyNoteView::sideMargin),
                      available.top() + noteGap - StickyNoteView::topMargin);
    };
}
