#pragma once

#include <chrono>
#include <optional>

#include <QLocalSocket>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "BridgeProtocol.h"
#include "FrameDecoder.h"

// Relays the extension's tab reports from the browser to the running Quilby. Quilby may
// start after the browser, stop and start again: the host keeps trying to reach it and
// hands it the latest report on every new connection.
class BrowserHost final : public QObject
{
    Q_OBJECT

public:
    // Reads the browser's messages from inputFd and writes to the browser on outputFd.
    BrowserHost(int inputFd, int outputFd, QString socketPath, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(BrowserHost)

    void start();

Q_SIGNALS:
    // The browser closed its end: the host has nothing more to do.
    void finished();

private:
    void readFromBrowser();
    void handleMessage(const QByteArray& payload);
    void writeToBrowser(const QByteArray& message);
    void connectToQuilby();
    void scheduleReconnect();
    void sendLatestToQuilby();
    void finish();

    int m_inputFd;
    int m_outputFd;
    QString m_socketPath;
    QSocketNotifier m_inputNotifier;
    FrameDecoder m_decoder;
    QLocalSocket m_quilby;
    QTimer m_reconnectTimer;
    // Runs from each report sent to Quilby; reports in the meantime wait for it.
    QTimer m_forwardTimer;
    std::chrono::milliseconds m_reconnectDelay;
    std::optional<BridgeProtocol::TabReport> m_latest;
    // A report newer than the one Quilby was last sent, waiting to go.
    bool m_latestUnsent = false;
    bool m_finished = false;
};
