#include "HistoryReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "SessionClock.h"
#include "TodaysFocus.h"

using namespace Qt::StringLiterals;

namespace {

QString printable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result.append(c.category() == QChar::Other_Control ? QChar(u' ') : c);
    return result.simplified();
}

QString isoTime(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString HistoryReport::table(const QList<RecordedSession>& sessions, int days)
{
    const QString period = days == 1 ? u"today"_s : u"in the last %1 days"_s.arg(days);
    if (sessions.isEmpty())
        return u"No sprints %1.\n"_s.arg(period);

    QString out;
    out += u"Date        Start  End    Sprint  Focused  Alerts  Result     Goal — app\n"_s;
    qint64 focused = 0;
    for (const RecordedSession& s : sessions) {
        focused += s.focusedSeconds;
        const QString sprint = s.plannedMinutes >= 1 ? u"%1m"_s.arg(s.plannedMinutes) : u"open"_s;
        const QString goal = printable(s.goal);
        out += u"%1  %2  %3  %4  %5  %6  %7  %8 — %9\n"_s.arg(
            s.started.toString(u"yyyy-MM-dd"_s), s.started.toString(u"HH:mm"_s), s.ended.toString(u"HH:mm"_s),
            sprint.leftJustified(6), formatSessionClock(s.focusedSeconds).rightJustified(7),
            QString::number(s.alerts).rightJustified(6), (s.completed ? u"completed"_s : u"stopped"_s).leftJustified(9),
            goal.isEmpty() ? u"(no goal)"_s : goal, printable(s.primaryAppName));
    }
    const QString count = sessions.size() == 1 ? u"1 sprint"_s : u"%1 sprints"_s.arg(sessions.size());
    out += u"%1, %2 focused %3.\n"_s.arg(count, TodaysFocus::focusedTimeText(focused), period);
    return out;
}

QByteArray HistoryReport::jsonLines(const QList<RecordedSession>& sessions)
{
    QByteArray out;
    for (const RecordedSession& s : sessions) {
        QJsonArray decisions;
        for (const RecordedSession::Decision& d : s.decisions) {
            decisions.append(QJsonObject{{u"time"_s, isoTime(d.time)},
                                         {u"subject"_s, d.decision.subject},
                                         {u"reason"_s, d.decision.reason},
                                         {u"verdict"_s, rawValue(d.decision.verdict)},
                                         {u"judge"_s, d.decision.judge}});
        }
        const QJsonObject line{
            {u"start"_s, isoTime(s.started)},
            {u"end"_s, isoTime(s.ended)},
            {u"goal"_s, s.goal},
            {u"primaryApp"_s, s.primaryAppName},
            {u"primaryAppID"_s, s.primaryAppBundleID},
            {u"plannedMinutes"_s, s.plannedMinutes >= 1 ? QJsonValue(s.plannedMinutes) : QJsonValue(QJsonValue::Null)},
            {u"focusedSeconds"_s, s.focusedSeconds},
            {u"alerts"_s, s.alerts},
            {u"outcome"_s, s.completed ? u"completed"_s : u"stopped"_s},
            {u"recap"_s, s.recap ? QJsonValue(*s.recap) : QJsonValue(QJsonValue::Null)},
            {u"decisions"_s, decisions},
        };
        out += QJsonDocument(line).toJson(QJsonDocument::Compact);
        out += '\n';
    }
    return out;
}
