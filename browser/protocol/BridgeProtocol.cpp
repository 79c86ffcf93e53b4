/*
 * Defines the messages passed between the browser, the host and Quilby: it checks and builds the
 * JSON, puts the length prefix in front, and names the socket. An incoming payload goes through
 * parseTabReport, which yields either a report cut to size or a Refusal that describe turns into
 * log text. Outgoing messages are built first and then passed to frame. The functions keep no
 * state between calls.
 */
#include "BridgeProtocol.h"

#include <cstring>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "RuntimeFolder.h"

using namespace Qt::StringLiterals;

namespace BridgeProtocol {

QString describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::emptyMessage:
        return u"empty message"_s;
    case Refusal::tooLong:
        return u"message longer than %1 bytes"_s.arg(maxMessageBytes);
    case Refusal::invalidUtf8:
        return u"message is not valid UTF-8"_s;
    case Refusal::invalidJson:
        return u"message is not valid JSON"_s;
    case Refusal::notAnObject:
        return u"message is not a JSON object"_s;
    case Refusal::wrongType:
        return u"url and title must both be text"_s;
    }
    // Reached only by a value that matches none of the cases above.
    return {};
}

// The checks run from cheap to costly and the first failure decides the refusal. A payload of
// exactly maxMessageBytes is still accepted.
std::variant<TabReport, Refusal> parseTabReport(QByteArrayView payload)
{
    if (payload.isEmpty())
        return Refusal::emptyMessage;
    if (payload.size() > maxMessageBytes)
        return Refusal::tooLong;
    // The JSON parser would quietly turn broken UTF-8 into replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The text itself is not used, but decode converts only when its result becomes a QString, so
    // without this variable hasError would have nothing to report. Being stateless, the decoder
    // also counts a character cut off at the end as an error.
    [[maybe_unused]] const QString decoded = utf8.decode(payload);
    if (utf8.hasError())
        return Refusal::invalidUtf8;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return Refusal::invalidJson;
    if (!document.isObject())
        return Refusal::notAnObject;
    const QJsonObject object = document.object();
    const QJsonValue url = object.value("url"_L1);
    const QJsonValue title = object.value("title"_L1);
    // A missing key yields an undefined value, which is refused here just like a number or null;
    // empty text passes.
    if (!url.isString() || !title.isString())
        return Refusal::wrongType;
    // Overlong text is shortened, not refused, each field on its own.
    return TabReport{cutToUtf8Bytes(url.toString(), maxTextBytes), cutToUtf8Bytes(title.toString(), maxTextBytes)};
}

// The keys must stay the ones parseTabReport looks up.
QByteArray tabReportMessage(const TabReport& report)
{
    return QJsonDocument(QJsonObject{{"url"_L1, report.url}, {"title"_L1, report.title}})
        .toJson(QJsonDocument::Compact);
}

QByteArray queryMessage()
{
    return QJsonDocument(QJsonObject{{"type"_L1, "query"_L1}}).toJson(QJsonDocument::Compact);
}

QByteArray frame(QByteArrayView payload)
{
    // Native messaging wants a 32-bit length in the machine's own byte order, so it is copied as
    // it lies in memory. A payload of 3 bytes makes a frame of 7.
    const auto length = quint32(payload.size());
    QByteArray bytes(sizeof(length), Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof(length));
    bytes.append(payload);
    return bytes;
}

QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    // A UTF-8 character is at most 4 bytes and at least one UTF-16 unit per 3 bytes, so
    // only texts that could be too long are converted.
    if (text.size() * 3 <= maxBytes)
        return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return text;
    // The byte at end is the first one dropped. For "ab€c" (6 bytes) and a limit of 4, it is the
    // last byte of the euro sign, so end backs off to 2 and "ab" remains.
    qsizetype end = maxBytes;
    // Continuation bytes look like 10xxxxxx: back off to the start of the character.
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(utf8.first(end));
}

// Expects the arguments without the program's name. Chromium browsers pass the origin first, and
// further arguments may follow it.
bool isAllowedCaller(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    if (arguments.first() == u"chrome-extension://"_s + chromiumExtensionID + u'/')
        return true;
    // Firefox passes the path of the host's manifest and then the add-on ID; only the ID is
    // compared.
    return arguments.size() == 2 && arguments.at(1) == firefoxAddonID;
}

QString socketFolder()
{
    return RuntimeFolder::locate().path;
}

QString socketPath()
{
    return socketFolder() + u"/browser-bridge"_s;
}

} // namespace BridgeProtocol
