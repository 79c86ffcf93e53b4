#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "PrivateLocalServer.h"

// Keeps one Quilby per user. The running Quilby listens on a private socket; a second
// launch asks it to open its popover and exits, and `quilby status` asks it for the
// session. Each request is one line; the answer is one line, then the connection closes.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    static constexpr QByteArrayView showRequest = "show";
    static constexpr QByteArrayView statusRequest = "status";

    // The socket in this user's runtime folder.
    [[nodiscard]] static QString defaultSocketPath();

    // statusProvider answers a status request with one line of JSON.
    explicit SingleInstance(std::function<QByteArray()> statusProvider, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // Becomes the running instance. False, with errorString(), when another one answers.
    [[nodiscard]] bool listen(const QString& socketPath = defaultSocketPath());
    [[nodiscard]] QString errorString() const { return m_server.errorString(); }

    // Sends one request to the running instance and waits, at most timeoutMs in all, for
    // its answer line (without the line break). Nothing when no instance answers.
    [[nodiscard]] static std::optional<QByteArray> request(QByteArrayView request, int timeoutMs = 3000,
                                                           const QString& socketPath = defaultSocketPath());

Q_SIGNALS:
    void showRequested();

private:
    void serve(QLocalSocket* socket);

    PrivateLocalServer m_server;
    std::function<QByteArray()> m_statusProvider;
};
