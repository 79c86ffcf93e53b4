#pragma once

#include <QObject>

#include "core/TabReader.h"

class BrowserBridgeServer;
class Platform;

// Reads the active tab through the browser bridge. Browsers report their tabs on their
// own; a read answers the latest report of the browser whose window is in front, found by
// the process that owns that window: the browser process that started the bridge host.
class BridgeTabReader final : public QObject, public TabReader
{
    Q_OBJECT

public:
    // The server and the platform must outlive the reader.
    BridgeTabReader(const BrowserBridgeServer& server, Platform& platform, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(BridgeTabReader)

    // The browsers the extension runs in, by their desktop-file IDs, and the identifiers
    // the same browsers have elsewhere.
    [[nodiscard]] QSet<QString> supportedBrowserBundleIDs() const override { return m_supportedBrowserBundleIDs; }
    void readActiveTab(const QString& bundleID, Done done) override;

Q_SIGNALS:
    // A browser reported a tab: a read now may answer something new, well before the next
    // poll would ask.
    void tabReported();

private:
    const BrowserBridgeServer& m_server;
    Platform& m_platform;
    const QSet<QString> m_supportedBrowserBundleIDs;
};
