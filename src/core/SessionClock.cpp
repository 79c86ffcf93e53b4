/*
 * Splits seconds into minutes and remainder: 7205 becomes 120 and 5, "120:05".
 */
#include "core/SessionClock.h"

QString formatSessionClock(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}
