#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QUrl>

// The address to open for a release, when it may be opened at all: it must be an https
// address on one of the allowed hosts, with scheme and host written exactly as allowed
// (no other letter case). Anything else gives nothing.
[[nodiscard]] std::optional<QUrl> acceptableDownloadUrl(const QString& address, const QSet<QString>& allowedHosts);
