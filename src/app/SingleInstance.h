#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include "core/Scheduler.h"
#include "platform/linux/PrivateLocalServer.h"

class LocalConnection;

// Keeps one Quilby per user. The running Quilby listens on a private socket; a second
// launch asks it to open its popover and exits, and the command line asks it for the
// session or to act on it. Each request is one line; the answer is one line, then the
// connection closes.
//
// Whoever connects is of this user, but not necessarily Quilby: a line that is too long
// is refused, a peer that does not finish its line soon is dropped, and only a few peers
// are heard at once, so nobody can hold the running session up or eat its descriptors.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    // The longest request line, without its line break.
    static constexpr qsizetype maxRequestBytes = 64 * 1024;
    // How long a peer has to send its whole line.
    static constexpr Scheduler::Duration idleTimeout{2000};
    // Peers heard at once; more are turned away until one is done.
    static constexpr int maxPeers = 16;

    // Answers one request line (without its line break) with one line.
    using Handler = std::function<QByteArray(const QByteArray& request)>;

    // The socket in this user's runtime folder.
    [[nodiscard]] static QString defaultSocketPath();

    SingleInstance(Scheduler& scheduler, Handler handler, QObject* parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // Becomes the running instance. False, with errorString(), when another one answers
    // or nothing can listen at the path.
    [[nodiscard]] bool listen(const QString& socketPath = defaultSocketPath());
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }
    [[nodiscard]] int peerCount() const { return int(m_peers.size()); }

    struct Reply
    {
        enum class Outcome {
            answered,
            // Nothing listens: no Quilby runs.
            notRunning,
            // Something listens but did not answer in time.
            noAnswer,
        };
        Outcome outcome = Outcome::notRunning;
        // The answer line, without its line break.
        QByteArray line;
    };
    // Sends one request to the running instance and waits, at most timeoutMs in all, for
    // its answer line.
    [[nodiscard]] static Reply request(QByteArrayView request, int timeoutMs = 3000,
                                       const QString& socketPath = defaultSocketPath());

private:
    struct Peer;

    void accept(LocalConnection* socket);
    void read(LocalConnection* socket);
    void answer(LocalConnection* socket, const QByteArray& line);
    void drop(LocalConnection* socket, const char* why);

    Scheduler& m_scheduler;
    Handler m_handler;
    PrivateLocalServer m_server;
    QHash<LocalConnection*, TaskHandle> m_peers;
};
