#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// A local socket server in a folder only this user can open, which hears only peers of
// this same user. Quilby's sockets (the browser bridge, the running instance) live in
// $XDG_RUNTIME_DIR, where a mistake in the folder's mode would let other users in; the
// kernel's word on each peer (SO_PEERCRED) is checked as well.
class PrivateLocalServer final : public QObject
{
    Q_OBJECT

public:
    explicit PrivateLocalServer(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PrivateLocalServer)

    // Listens at socketPath, creating its folder with mode 0700 (or making an existing
    // folder of this user private). A socket left behind by a process that is gone is
    // replaced; one that something still answers on is left alone. Returns false, with
    // errorString() saying why, when it cannot listen.
    [[nodiscard]] bool listen(const QString& socketPath);
    [[nodiscard]] QString errorString() const { return m_errorString; }

Q_SIGNALS:
    // A peer of this user connected, from the process processID. The socket is a child of
    // the server; whoever takes it deletes it when done.
    void peerConnected(QLocalSocket* socket, qint64 processID);

private:
    void accept();

    QLocalServer m_server;
    QString m_errorString;
};
