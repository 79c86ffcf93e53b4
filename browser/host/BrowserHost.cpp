#include "BrowserHost.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Short enough that a freshly started Quilby hears of the open tab at once, long enough
// that a browser left open all day with Quilby closed costs nothing.
constexpr auto firstReconnectDelay = 250ms;
constexpr auto maxReconnectDelay = 2000ms;
// Quilby reads the tab in front on its own rhythm of 1.5 s and needs no more than the
// latest report within it; a page that retitles itself every millisecond must not wake it
// a thousand times a second.
constexpr auto forwardInterval = 250ms;

void logLine(const QString& text)
{
    // Standard error goes to the browser's own log; standard output belongs to the protocol.
    std::fprintf(stderr, "quilby-browser-host: %s\n", qUtf8Printable(text));
}

} // namespace

BrowserHost::BrowserHost(int inputFd, int outputFd, QString socketPath, QObject* parent)
    : QObject(parent), m_inputFd(inputFd), m_outputFd(outputFd), m_socketPath(std::move(socketPath)),
      m_inputNotifier(inputFd, QSocketNotifier::Read), m_reconnectDelay(firstReconnectDelay)
{
    m_inputNotifier.setEnabled(false);
    m_reconnectTimer.setSingleShot(true);
    m_forwardTimer.setSingleShot(true);
    m_forwardTimer.setInterval(forwardInterval);
    connect(&m_forwardTimer, &QTimer::timeout, this, [this] {
        if (m_latestUnsent)
            sendLatestToQuilby();
    });
    connect(&m_inputNotifier, &QSocketNotifier::activated, this, &BrowserHost::readFromBrowser);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &BrowserHost::connectToQuilby);
    connect(&m_quilby, &QLocalSocket::connected, this, [this] {
        m_reconnectDelay = firstReconnectDelay;
        sendLatestToQuilby();
        // Whatever was reported before may be old news by now.
        writeToBrowser(BridgeProtocol::queryMessage());
    });
    connect(&m_quilby, &QLocalSocket::disconnected, this, &BrowserHost::scheduleReconnect);
    connect(&m_quilby, &QLocalSocket::errorOccurred, this, &BrowserHost::scheduleReconnect);
    // Quilby has nothing to tell the host; whatever it sends is dropped.
    connect(&m_quilby, &QLocalSocket::readyRead, this, [this] { m_quilby.readAll(); });
    connect(&m_quilby, &QLocalSocket::bytesWritten, this, [this] {
        if (m_latestUnsent)
            sendLatestToQuilby();
    });
}

void BrowserHost::start()
{
    const int flags = ::fcntl(m_inputFd, F_GETFL);
    if (flags != -1)
        ::fcntl(m_inputFd, F_SETFL, flags | O_NONBLOCK);
    m_inputNotifier.setEnabled(true);
    writeToBrowser(BridgeProtocol::queryMessage());
    connectToQuilby();
}

void BrowserHost::readFromBrowser()
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(m_inputFd, buffer, sizeof(buffer));
        if (count > 0) {
            m_decoder.append(QByteArrayView(buffer, count));
            while (const auto item = m_decoder.next()) {
                if (const auto* payload = std::get_if<QByteArray>(&*item))
                    handleMessage(*payload);
                else
                    logLine(u"refused: "_s + BridgeProtocol::describe(std::get<BridgeProtocol::Refusal>(*item)));
            }
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of input, or a read error: either way the browser is gone.
        if (m_decoder.isMidFrame())
            logLine(u"the browser closed the pipe in the middle of a message"_s);
        finish();
        return;
    }
}

void BrowserHost::handleMessage(const QByteArray& payload)
{
    const auto parsed = BridgeProtocol::parseTabReport(payload);
    if (const auto* refusal = std::get_if<BridgeProtocol::Refusal>(&parsed)) {
        logLine(u"refused: "_s + BridgeProtocol::describe(*refusal));
        return;
    }
    m_latest = std::get<BridgeProtocol::TabReport>(parsed);
    sendLatestToQuilby();
}

void BrowserHost::writeToBrowser(const QByteArray& message)
{
    const QByteArray bytes = BridgeProtocol::frame(message);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_outputFd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            finish();
            return;
        }
        written += count;
    }
}

void BrowserHost::connectToQuilby()
{
    if (m_finished || m_quilby.state() != QLocalSocket::UnconnectedState)
        return;
    m_quilby.connectToServer(m_socketPath);
}

void BrowserHost::scheduleReconnect()
{
    if (m_finished || m_reconnectTimer.isActive())
        return;
    m_reconnectTimer.start(m_reconnectDelay);
    m_reconnectDelay = std::min(m_reconnectDelay * 2, maxReconnectDelay);
}

void BrowserHost::sendLatestToQuilby()
{
    if (!m_latest || m_quilby.state() != QLocalSocket::ConnectedState)
        return;
    // Only the latest report matters. While Quilby has not taken the one before, or has
    // just been sent one, the newest waits in its place instead of queueing behind it: a
    // Quilby that reads slowly costs the host one report, and a burst costs Quilby its
    // first report at once and then one a forwardInterval.
    if (m_quilby.bytesToWrite() > 0 || m_forwardTimer.isActive()) {
        m_latestUnsent = true;
        return;
    }
    m_latestUnsent = false;
    m_quilby.write(BridgeProtocol::frame(BridgeProtocol::tabReportMessage(*m_latest)));
    m_forwardTimer.start();
}

void BrowserHost::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_inputNotifier.setEnabled(false);
    m_reconnectTimer.stop();
    m_forwardTimer.stop();
    if (m_quilby.state() == QLocalSocket::ConnectedState)
        m_quilby.flush();
    Q_EMIT finished();
}
