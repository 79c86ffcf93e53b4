/*
 * Words the day's sprint count and focused seconds for display, dropping any part of a minute.
 */
#include "core/TodaysFocus.h"

using namespace Qt::StringLiterals;

QString TodaysFocus::summary() const
{
    const QString sprints = m_sprintCount == 1 ? u"1 sprint"_s : u"%1 sprints"_s.arg(m_sprintCount);
    return u"Today: %1 · %2 focused"_s.arg(sprints, focusedTimeText(m_focusedSeconds));
}

QString TodaysFocus::focusedTimeText(qint64 seconds)
{
    if (seconds <= 0)
        return u"0m"_s;
    if (seconds < 60)
        return u"<1m"_s;
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return u"%1m"_s.arg(minutes);
    // 3900 seconds are 65 minutes, so "1h 05m"; the padding applies to minutes only.
    return u"%1h %2m"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}
