#pragma once

#include <functional>
#include <optional>

#include <QSet>
#include <QString>

#include "core/BrowserTab.h"

// Asks a browser for its active tab. The answer arrives later, on the main thread.
class TabReader
{
public:
    using Done = std::function<void(std::optional<BrowserTab>)>;

    TabReader() = default;
    virtual ~TabReader() = default;
    Q_DISABLE_COPY_MOVE(TabReader)

    // The bundle identifiers of the browsers this reader can ask.
    [[nodiscard]] virtual QSet<QString> supportedBrowserBundleIDs() const = 0;
    // Reads the active tab of the browser with this identifier and calls done exactly once,
    // on the main thread, with nothing when the browser has no window, refuses or is not
    // supported. done may be called before this returns.
    virtual void readActiveTab(const QString& bundleID, Done done) = 0;
};
