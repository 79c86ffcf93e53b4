#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

class QDBusMessage;

// Quilby's script in KWin. It is written to a private folder of Quilby's with the address of
// Quilby's own D-Bus connection on top (so the windows' titles go to this Quilby alone),
// loaded through org.kde.kwin.Scripting and started, and unloaded again when Quilby ends.
// Loading is asynchronous; loaded() or failed() says how it went.
class KWinScript final : public QObject
{
    Q_OBJECT

public:
    // folder: where the script is written; made if missing, with mode 0700.
    KWinScript(QDBusConnection connection, QString folder, QObject* parent = nullptr);
    // Unloads the script and removes its file.
    ~KWinScript() override;
    Q_DISABLE_COPY_MOVE(KWinScript)

    // The name KWin knows the script by: one per connection, never the installed copy's, so
    // that KWin, reading its own list of scripts again, leaves this one alone.
    [[nodiscard]] QString pluginName() const { return m_pluginName; }
    [[nodiscard]] QString path() const { return m_path; }

    // The script for the connection named serviceName in process processID; nothing when the
    // name is not a unique connection name.
    [[nodiscard]] static std::optional<QByteArray> text(const QString& serviceName, qint64 processID);

    // Writes the script and asks KWin to load and start it. A KWin that is still starting
    // is asked again for a few seconds.
    void load();
    // Asks KWin to drop the script, waiting for its answer for at most a second.
    void unload();

Q_SIGNALS:
    // KWin took the script and started it.
    void loaded();
    // Why KWin did not, in a sentence for the user.
    void failed(const QString& reason);

private:
    using ReplyHandler = std::function<void(const QDBusMessage&)>;
    void callScripting(const QString& method, const QVariantList& arguments, ReplyHandler handler);
    void requestLoad();
    void onLoadReply(const QDBusMessage& reply);
    [[nodiscard]] std::optional<QString> write();

    QDBusConnection m_connection;
    QString m_folder;
    QString m_path;
    QString m_pluginName;
    QTimer m_retry;
    int m_attempts = 0;
    bool m_replacing = false;
    // Raised by each load(): answers to an earlier one are ignored.
    quint64 m_round = 0;
    bool m_requested = false;
};
