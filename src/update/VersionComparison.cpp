/*
 * Splits both versions into lists of numbers and lets the first position where the lists differ
 * decide.
 */
#include "update/VersionComparison.h"

#include <algorithm>
#include <charconv>

#include <QByteArray>
#include <QList>

namespace {

qint64 versionPiece(QStringView piece)
{
    const bool hasSign = piece.startsWith(u'+') || piece.startsWith(u'-');
    const QStringView digits = piece.sliced(hasSign ? 1 : 0);
    // Only ASCII digits pass, so toLatin1() below loses nothing.
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // A sign alone leaves no digits and counts as 0.
    if (digits.isEmpty() || !allDigits)
        return 0;

    // from_chars takes a minus sign but no plus sign.
    const QByteArray text = (piece.startsWith(u'-') ? QStringView(piece) : digits).toLatin1();
    qint64 value = 0;
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    // A number past the 64-bit range, such as 9223372036854775808, makes from_chars report an
    // error and so counts as 0.
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

QList<qint64> versionPieces(QStringView version)
{
    QList<qint64> pieces;
    for (const QStringView piece : version.tokenize(u'.', Qt::SkipEmptyParts))
        pieces.append(versionPiece(piece));
    return pieces;
}

} // namespace

bool isVersionNewer(QStringView candidate, QStringView current)
{
    const QList<qint64> a = versionPieces(candidate);
    const QList<qint64> b = versionPieces(current);
    // "2.0.1" against "2" compares 2 with 2, 0 with 0, then 1 with the filled-in 0: newer.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a.at(i) : 0;
        const qint64 y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}
