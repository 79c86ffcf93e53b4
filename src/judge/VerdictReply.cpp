/*
 * Cuts a reply into trimmed, non-empty lines, then checks them in order for a marker. Since the
 * lines come trimmed, an indented marker still counts, while one in the middle of a sentence does
 * not.
 */
#include "judge/VerdictReply.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isLineBreak(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBlank(QChar ch)
{
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

QStringList nonEmptyLines(const QString& reply)
{
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the end, so the last line is closed even without a line break
    // after it. "a\r\nb" gives "a", an empty piece that is dropped, and "b".
    for (qsizetype i = 0; i <= reply.size(); ++i) {
        if (i < reply.size() && !isLineBreak(reply.at(i)))
            continue;
        const QString line = reply.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

QString withoutBlanksAround(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

AIVerdict parseVerdictReply(const QString& reply, bool defaultApproved)
{
    static const QString approve = u"APPROVE:"_s;
    static const QString deny = u"DENY:"_s;

    const QStringList lines = nonEmptyLines(reply);
    for (const QString& line : lines) {
        // Upper case serves the comparison only; the feedback is cut from the line as written, so
        // "Deny: Off topic" gives false and "Off topic".
        const QString upper = line.toUpper();
        if (upper.startsWith(approve))
            return {true, withoutBlanksAround(QStringView(line).mid(approve.size()))};
        if (upper.startsWith(deny))
            return {false, withoutBlanksAround(QStringView(line).mid(deny.size()))};
    }
    return {defaultApproved, lines.isEmpty() ? QString() : lines.last()};
}
