#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "history/RecordedSession.h"

// What `quilby history` prints.
namespace HistoryReport {

// For people: one line per session, oldest first, then the totals of the days asked for.
// Texts that came from elsewhere are shown without their control characters, so nothing
// in a goal or a name can steer the terminal.
[[nodiscard]] QString table(const QList<RecordedSession>& sessions, int days);
// For programs: one JSON object per session and line, oldest first, with its decisions.
[[nodiscard]] QByteArray jsonLines(const QList<RecordedSession>& sessions);

} // namespace HistoryReport
