#pragma once

#include <QObject>
#include <QString>

#include "core/ObservableProperty.h"

// How much the user focused today: the sessions that ran since local midnight and their
// focused time. The history keeps it current; the popover and the recap show it.
class TodaysFocus final : public QObject
{
    Q_OBJECT

    QUILBY_OBSERVABLE(int, sprintCount, setSprintCount, 0)
    QUILBY_OBSERVABLE(qint64, focusedSeconds, setFocusedSeconds, 0)

public:
    explicit TodaysFocus(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(TodaysFocus)

    // "Today: 2 sprints · 1h 05m focused".
    [[nodiscard]] QString summary() const;
    // "1h 05m", "25m", "<1m" (nothing at all: "0m").
    [[nodiscard]] static QString focusedTimeText(qint64 seconds);
};
