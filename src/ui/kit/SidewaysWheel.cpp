/*
 * Redirects wheel events seen by the filter to the area's horizontal scroll bar and leaves other
 * events to the base class.
 */
#include "ui/kit/SidewaysWheel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

SidewaysWheel::SidewaysWheel(QScrollArea& area) : QObject(&area), m_area(area)
{}

bool SidewaysWheel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        QCoreApplication::sendEvent(m_area.horizontalScrollBar(), event);
        // Stops the event here, so the watched object does not handle the same turn too.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
