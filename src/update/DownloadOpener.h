#pragma once

#include <QUrl>

// Hands a release's download address to the user's default browser; the application
// fills it with the desktop's URL handler.
class DownloadOpener
{
public:
    virtual ~DownloadOpener() = default;

    virtual void openInBrowser(const QUrl& address) = 0;
};
