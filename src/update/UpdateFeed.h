#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Where releases are published and where their downloads may come from. The defaults
// are Quilby's own; tests point the checker at a server of their own instead.
struct UpdateFeed
{
    // The Linux releases' own feed: the site's top-level feed offers the macOS disk image.
    QUrl feedUrl{QStringLiteral("https://quilby.app/linux/version.json")};
    // Exact host names; a download on any other host is never offered.
    QSet<QString> allowedDownloadHosts{QStringLiteral("quilby.app"), QStringLiteral("github.com")};
    // How a downloaded release replaces the running one, worded for this desktop; the
    // last paragraph of the offer.
    QString installInstructions{
        QStringLiteral("Download the new release, quit Quilby, then install it in place of the old one.")};
};
