#pragma once

#include <chrono>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include "platform/linux/kwin/KWinWindow.h"

class QDBusServiceWatcher;

// The D-Bus object Quilby serves on the session bus for its KWin script. The script calls
// it with what KWin sees (the windows, the one in front, their titles) and waits on it for
// Quilby's requests, which Quilby answers when it has some.
//
// Every process of the session can reach an object on the session bus, so a call is taken
// only from the connection that owns org.kde.KWin right now (checked against the bus's own
// word on each change of owner); any other caller gets an access-denied error and changes
// nothing.
class KWinScriptService final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    static const QString objectPath;
    static const QString interfaceName;
    static const QString kwinService;

    // What the script sees at one moment: which Plasma (5 or 6) it runs on, every window, and
    // the one in front (empty: none).
    struct Snapshot
    {
        int generation = 0;
        QList<KWinWindow> windows;
        QString activeID;
    };

    // holdTime: how long a waiting call from the script is held when Quilby has nothing to
    // ask; it must stay well below the 25 seconds after which KWin gives up on a call.
    explicit KWinScriptService(QDBusConnection connection,
                               std::chrono::milliseconds holdTime = std::chrono::seconds(20),
                               QObject* parent = nullptr);
    ~KWinScriptService() override;
    Q_DISABLE_COPY_MOVE(KWinScriptService)

    // Whether the object is served; when not, registrationError() says why.
    [[nodiscard]] bool isRegistered() const { return m_registered; }
    [[nodiscard]] QString registrationError() const { return m_registrationError; }
    [[nodiscard]] QDBusConnection connection() const { return m_connection; }
    // The unique name of org.kde.KWin's owner; empty while KWin is not on the bus.
    [[nodiscard]] QString kwinOwner() const { return m_kwinOwner; }

    // Queues a request for the script: it takes it with its next wait, at once if it waits.
    void request(const QVariantMap& command);

    [[nodiscard]] QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

Q_SIGNALS:
    // org.kde.KWin has a new owner (KWin started again), or none (empty).
    void kwinOwnerChanged(const QString& owner);
    // The script started and says what it sees.
    void hello(const KWinScriptService::Snapshot& snapshot);
    // The script's answer to a request for the list of windows.
    void windowsListed(const KWinScriptService::Snapshot& snapshot);
    // The script runs on a KWin that lacks what it needs; reason says what.
    void unsupported(const QString& reason);
    void windowAdded(const KWinWindow& window);
    void windowChanged(const KWinWindow& window);
    void windowRemoved(const QString& id);
    // No window: nothing is in front.
    void windowActivated(const std::optional<KWinWindow>& window);
    // A window of Quilby's own, announced under key, has appeared as the window windowID.
    void ownWindowShown(const QString& key, const QString& windowID);

private:
    void onKWinOwnerChanged(const QString& owner);
    void answerWaiting();
    void reply(const QDBusMessage& message, const QVariantList& arguments = {});
    void refuse(const QDBusMessage& message, const QString& errorName, const QString& text);

    QDBusConnection m_connection;
    QDBusServiceWatcher* m_watcher;
    QTimer m_holdTimer;
    bool m_registered = false;
    QString m_registrationError;
    QString m_kwinOwner;
    QVariantList m_requests;
    std::optional<QDBusMessage> m_waiting;
};
