/*
 * Turns a list of recorded sessions into text: an aligned table with a closing total, or JSON with
 * one object per line. Both forms walk the list once in the order given, neither sorting nor
 * filtering it, and build the whole output in memory before returning it. The table cleans goals
 * and app names before showing them, while the JSON is appended piece by piece to one byte array
 * through helpers that take care of escaping and of the time format.
 */
#include "history/HistoryReport.h"

#include <cstdio>
#include <cstdlib>

#include <QDateTime>

#include "core/SessionClock.h"
#include "core/TodaysFocus.h"

using namespace Qt::StringLiterals;

namespace {

// Each control character becomes a space, then simplified() trims the ends and folds every run of
// white space into one space. A goal of "fix", a line break, a tab and "bug" comes out as "fix
// bug", so it stays on its one table row.
QString printable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result.append(c.category() == QChar::Other_Control ? QChar(u' ') : c);
    return result.simplified();
}

// A JSON string: the text as UTF-8, with quotes, backslashes and control characters
// escaped.
void appendString(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // The bytes of a multi-byte UTF-8 character are 0x80 and above, which is negative where
        // char is signed. Without the cast they would count as below 0x20 and be escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// ISO 8601 with the offset from UTC, "2025-03-03T09:00:00+01:00", as a JSON string.
void appendTime(QByteArray& out, const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    // Shifted into UTC, the wall-clock fields come without another look at the zone.
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch() + qint64(offset) * 1000, Qt::UTC);
    const QDate date = wall.date();
    const QTime clock = wall.time();
    // The sign is printed separately, so the split works on the absolute value: -12600 seconds are
    // 210 minutes, printed as -03:30.
    const int minutes = std::abs(offset) / 60;
    char text[40];
    const int length = std::snprintf(text, sizeof(text), "\"%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d\"", date.year(),
                                     date.month(), date.day(), clock.hour(), clock.minute(), clock.second(),
                                     offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    out.append(text, length);
}

} // namespace

// days only words the period (1 gives "today", 7 gives "in the last 7 days"). The sessions are not
// checked against it, so the caller must pass a list that matches.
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
        // All nine values go in through one arg() call. Chained calls would search the text
        // already filled in for markers, and a goal containing "%1" would be altered. The widths
        // match the header line; a longer value is not cut but pushes the rest of its row to the
        // right.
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
    // Written by hand rather than through QJsonDocument: a year of sessions is thousands of
    // objects, and building each one as a document costs more than all the rest of the
    // command together.
    QByteArray out;
    // An estimate that saves regrowing: 400 bytes a session and 200 a decision, with the first
    // session's decision count taken for all. Ten sessions, the first with 3 decisions, reserve 10
    // * (400 + 600) = 10000 bytes. A poor estimate costs only time or memory. The test for an
    // empty list is needed because first() requires an element.
    out.reserve(sessions.size() * (400 + 200 * (sessions.isEmpty() ? 0 : sessions.first().decisions.size())));
    for (const RecordedSession& s : sessions) {
        out += "{\"start\":";
        appendTime(out, s.started);
        out += ",\"end\":";
        appendTime(out, s.ended);
        out += ",\"goal\":";
        appendString(out, s.goal);
        out += ",\"primaryApp\":";
        appendString(out, s.primaryAppName);
        out += ",\"primaryAppID\":";
        appendString(out, s.primaryAppBundleID);
        out += ",\"plannedMinutes\":";
        // null tells a program that there was no planned length, where a 0 could be read as one.
        out += s.plannedMinutes >= 1 ? QByteArray::number(s.plannedMinutes) : QByteArray("null");
        out += ",\"focusedSeconds\":" + QByteArray::number(s.focusedSeconds);
        out += ",\"alerts\":" + QByteArray::number(s.alerts);
        out += s.completed ? ",\"outcome\":\"completed\"" : ",\"outcome\":\"stopped\"";
        out += ",\"recap\":";
        if (s.recap)
            appendString(out, *s.recap);
        else
            out += "null";
        out += ",\"decisions\":[";
        for (qsizetype i = 0; i < s.decisions.size(); ++i) {
            const RecordedSession::Decision& d = s.decisions.at(i);
            out += i ? ",{\"time\":" : "{\"time\":";
            appendTime(out, d.time);
            out += ",\"subject\":";
            appendString(out, d.decision.subject);
            out += ",\"reason\":";
            appendString(out, d.decision.reason);
            out += ",\"verdict\":";
            appendString(out, rawValue(d.decision.verdict));
            out += ",\"judge\":";
            appendString(out, d.decision.judge);
            out += '}';
        }
        // appendString has escaped the line breaks inside texts, so a reader can split the output
        // at newlines.
        out += "]}\n";
    }
    return out;
}
