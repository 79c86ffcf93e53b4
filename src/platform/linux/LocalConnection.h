#pragma once

#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

class QSocketNotifier;
struct sockaddr_un;

// One end of a connected local (Unix) stream socket, on the event loop. Quilby's sockets
// carry a line or a few frames at a time, which this is enough for; the network library,
// which would stay resident all day for them, is not needed.
//
// Input is kept until read; output is queued and sent as the peer takes it. The socket
// closes when the peer hangs up, on an error, after closeAfterWriting() has sent
// everything, or on abort(); disconnected() tells each of them once. Input that arrived
// before the close can still be read.
class LocalConnection final : public QObject
{
    Q_OBJECT

public:
    // Takes a connected socket, which it makes non-blocking and closes when done.
    explicit LocalConnection(int fd, QObject* parent = nullptr);
    ~LocalConnection() override;
    Q_DISABLE_COPY_MOVE(LocalConnection)

    // Connects to the socket at path. A local socket connects at once or not at all:
    // nullptr, with errno set, when nothing listens there (ENOENT, ECONNREFUSED) or its
    // listener's queue is full (EAGAIN).
    [[nodiscard]] static std::unique_ptr<LocalConnection> connectTo(const QString& path);
    // Fills address with path; false when the path does not fit a socket address.
    [[nodiscard]] static bool toAddress(const QString& path, sockaddr_un& address);

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] qsizetype bytesAvailable() const { return m_input.size(); }
    [[nodiscard]] bool canReadLine() const { return m_input.contains('\n'); }
    // The first line with its line break, or its first maxSize bytes when it is longer.
    [[nodiscard]] QByteArray readLine(qsizetype maxSize);
    QByteArray readAll();

    void write(const QByteArray& data);
    // Closes once everything written has been sent.
    void closeAfterWriting();
    // Closes at once; what was not sent yet is dropped.
    void abort();

    // For the command line, which runs no event loop: wait, at most until deadline, for
    // everything written to be sent, or for more input. False when the time ran out or
    // the connection closed first.
    bool waitForWritten(QDeadlineTimer deadline);
    bool waitForReadyRead(QDeadlineTimer deadline);

Q_SIGNALS:
    void readyRead();
    void disconnected();

private:
    // What a read found: new input, nothing yet, or the end of the connection.
    enum class Read { input, nothing, closed };
    Read readAvailable();
    // Sends what the peer takes now; false when the connection broke.
    bool sendQueued();
    void onReadable();
    void onWritable();
    void close();

    int m_fd;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    QByteArray m_input;
    QByteArray m_output;
    bool m_closeWhenSent = false;
};
