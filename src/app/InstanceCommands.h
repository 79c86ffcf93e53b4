#pragma once

#include <QByteArray>
#include <QObject>

#include "app/InstanceProtocol.h"

class FocusSessionStore;

// The running Quilby's side of the instance socket: what a second launch and the command
// line ask of it. "start" locks in as the popover's button does, after taking the goal,
// application and length the request gives; "stop" ends the session as "End Session"
// does; "milestone" is the popover's Milestone. A request that is not one of these, or
// not well formed, is refused and logged, and nothing happens.
class InstanceCommands final : public QObject
{
    Q_OBJECT

public:
    explicit InstanceCommands(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(InstanceCommands)

    // Until the store is there, Quilby is starting: only "show" is taken. platform names
    // the desktop backend in the status.
    void setStore(FocusSessionStore* store, const QString& platform = {})
    {
        m_store = store;
        m_platform = platform;
    }

    // The answer line (without its line break) to one request line (without its own).
    [[nodiscard]] QByteArray answer(const QByteArray& request);

Q_SIGNALS:
    // A second launch asked for the popover.
    void showRequested();

private:
    [[nodiscard]] InstanceProtocol::Answer start(const InstanceProtocol::StartRequest& request);
    [[nodiscard]] InstanceProtocol::Answer stop();
    [[nodiscard]] InstanceProtocol::Answer milestone();
    QByteArray refuse(const QByteArray& request, const QString& why);

    FocusSessionStore* m_store = nullptr;
    QString m_platform;
};
