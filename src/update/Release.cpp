/*
 * Parses the body, checks the members' types and only then builds a release; what the version or
 * the address says is not judged here.
 */
#include "update/Release.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

using namespace Qt::StringLiterals;

std::optional<Release> decodeRelease(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    const QJsonObject object = document.object();
    const QJsonValue version = object.value("version"_L1);
    const QJsonValue url = object.value("url"_L1);
    const QJsonValue notes = object.value("notes"_L1);
    if (!version.isString() || !url.isString())
        return std::nullopt;
    // A missing key reads as undefined, so absent and null both leave the notes unset, while a
    // number, say, rejects the whole release.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return std::nullopt;
    return Release{version.toString(), url.toString(),
                   notes.isString() ? std::optional<QString>(notes.toString()) : std::nullopt};
}
