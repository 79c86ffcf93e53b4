#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include "BridgeProtocol.h"
#include "platform/linux/PrivateLocalServer.h"

class LocalConnection;

// Quilby's end of the browser bridge: a local socket in a folder only this user can open,
// where each running browser's native-messaging host reports its active tab. Only peers of
// this same user are heard. A report belongs to the browser process that started the host,
// so the tab of the browser whose window is in front can be told apart from the others.
class BrowserBridgeServer final : public QObject
{
    Q_OBJECT

public:
    explicit BrowserBridgeServer(QObject* parent = nullptr);
    ~BrowserBridgeServer() override;
    Q_DISABLE_COPY_MOVE(BrowserBridgeServer)

    // Listens at socketPath, creating its folder with mode 0700. A socket left behind by a
    // Quilby that is gone is replaced; one that a running Quilby answers on is left alone.
    // Returns false, with errorString() saying why, when it cannot listen.
    [[nodiscard]] bool listen(const QString& socketPath);
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }

    // How many hosts, one per browser profile with the extension, are connected now.
    [[nodiscard]] int connectedHostCount() const { return int(m_hosts.size()); }
    // The latest tab reported by a host that the process browserProcessID started, directly
    // or through a wrapper script; the newest one when several hosts qualify.
    [[nodiscard]] std::optional<BridgeProtocol::TabReport> latestReport(qint64 browserProcessID) const;

Q_SIGNALS:
    void connectedHostCountChanged(int count);
    // A host reported a tab, changed or not.
    void tabReported();

private:
    struct Host;

    void accept(LocalConnection* socket, qint64 processID);
    void read(Host& host);
    void forget(LocalConnection* socket);

    PrivateLocalServer m_server;
    std::vector<std::unique_ptr<Host>> m_hosts;
    quint64 m_reportCount = 0;
};
