#include "platform/linux/kwin/KWinWindow.h"

#include <QRegularExpression>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

QString boundedText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    QString text = value.toString();
    // Cut after a whole character: a lone half of a surrogate pair is no text.
    if (text.size() > KWinWindow::maxText)
        text.truncate(text.at(KWinWindow::maxText - 1).isHighSurrogate() ? KWinWindow::maxText - 1
                                                                         : KWinWindow::maxText);
    // A NUL ends what a program meant to say, as it does on the other desktops.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    return text;
}

// KWin tells windows with the same title apart by a suffix of its own, " <2>" (with a
// left-to-right mark after it where the title may run right to left): not part of what the
// application called its window.
QString withoutKWinSuffix(QString caption)
{
    static const QRegularExpression suffix(u" <[0-9]+>\\x{200E}?$"_s);
    const QRegularExpressionMatch match = suffix.match(caption);
    if (match.hasMatch())
        caption.truncate(match.capturedStart());
    return caption;
}

qint64 wholeNumber(const QVariant& value, qint64 highest)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !(number >= 0) || number > double(highest))
        return 0;
    return qint64(number);
}

KWinWindow::Kind kindOf(const QString& kind)
{
    if (kind == u"normal"_s)
        return KWinWindow::Kind::normal;
    if (kind == u"desktop"_s)
        return KWinWindow::Kind::desktop;
    if (kind == u"dock"_s)
        return KWinWindow::Kind::dock;
    if (kind == u"notification"_s)
        return KWinWindow::Kind::notification;
    return KWinWindow::Kind::other;
}

} // namespace

std::optional<KWinWindow> KWinWindow::fromVariant(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    KWinWindow window;
    window.id = boundedText(map.value(u"id"_s));
    if (window.id.isEmpty())
        return std::nullopt;
    window.caption = withoutKWinSuffix(boundedText(map.value(u"caption"_s)));
    window.resourceClass = boundedText(map.value(u"resourceClass"_s));
    window.desktopFileName = boundedText(map.value(u"desktopFileName"_s));
    window.processID = wholeNumber(map.value(u"pid"_s), std::numeric_limits<qint32>::max());
    window.kind = kindOf(boundedText(map.value(u"kind"_s)));
    window.minimized = map.value(u"minimized"_s).typeId() == QMetaType::Bool && map.value(u"minimized"_s).toBool();
    window.width = int(wholeNumber(map.value(u"width"_s), 1 << 20));
    window.height = int(wholeNumber(map.value(u"height"_s), 1 << 20));
    return window;
}

QList<KWinWindow> KWinWindow::listFromVariant(const QVariant& value)
{
    QList<KWinWindow> windows;
    if (value.typeId() != QMetaType::QVariantList)
        return windows;
    const QVariantList list = value.toList();
    for (const QVariant& item : list) {
        if (windows.size() == maxWindows)
            break;
        if (std::optional<KWinWindow> window = fromVariant(item))
            windows.append(std::move(*window));
    }
    return windows;
}
