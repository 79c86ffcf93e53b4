#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// A published release, as the release feed describes it.
struct Release
{
    QString version;
    // Where the release is downloaded; checked before it is offered or opened.
    QString url;
    std::optional<QString> notes;

    friend bool operator==(const Release&, const Release&) = default;
};

// Reads the feed's JSON object. A body that is not a JSON object, a missing "version" or
// "url", or any of the three members with the wrong type gives nothing; "notes" may be
// absent or null, and other members are ignored.
[[nodiscard]] std::optional<Release> decodeRelease(const QByteArray& body);
