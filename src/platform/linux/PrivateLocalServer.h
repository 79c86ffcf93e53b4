#pragma once

#include <chrono>

#include <sys/types.h>

#include <QObject>
#include <QString>

class LocalConnection;
class QSocketNotifier;
class QTimer;

// A local socket server in a folder only this user can open, which hears only peers of
// this same user. Quilby's sockets (the browser bridge, the running instance) live in
// $XDG_RUNTIME_DIR, where a mistake in the folder's mode would let other users in; the
// kernel's word on each peer (SO_PEERCRED) is checked as well.
//
// The server never gives up its socket while Quilby runs: when the process is out of file
// descriptors, a connection waits in the queue and is taken when there is room again,
// and a listening socket that breaks is replaced. Otherwise the path would vanish, the
// bridge would be gone until a restart and a second Quilby would start beside this one.
class PrivateLocalServer final : public QObject
{
    Q_OBJECT

public:
    explicit PrivateLocalServer(QObject* parent = nullptr);
    // Removes the socket, if it is still the one this server made.
    ~PrivateLocalServer() override;
    Q_DISABLE_COPY_MOVE(PrivateLocalServer)

    // Listens at socketPath, creating its folder with mode 0700 (or making an existing
    // folder of this user private). A socket left behind by a process that is gone is
    // replaced; one that something still answers on is left alone. Returns false, with
    // errorString() saying why, when it cannot listen.
    [[nodiscard]] bool listen(const QString& socketPath);
    [[nodiscard]] bool isListening() const { return m_fd >= 0; }
    [[nodiscard]] QString errorString() const { return m_errorString; }
    // Stops listening and removes the socket.
    void close();

Q_SIGNALS:
    // A peer of this user connected, from the process processID. The socket is a child of
    // the server; whoever takes it deletes it when done.
    void peerConnected(LocalConnection* socket, qint64 processID);

private:
    bool openSocket();
    void closeSocket();
    void accept();
    void retry();
    void reopen();

    QString m_path;
    QString m_errorString;
    int m_fd = -1;
    ino_t m_inode = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry;
    std::chrono::milliseconds m_retryDelay{100};
    bool m_toldShortage = false;
};
