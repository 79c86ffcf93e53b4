#pragma once

#include <QString>

// The active tab of a browser window: its address and title, as the browser reports them.
struct BrowserTab
{
    QString url;
    QString title;

    friend bool operator==(const BrowserTab&, const BrowserTab&) = default;
};
