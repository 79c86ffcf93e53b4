#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

// The once-only guard of one tool run. A run can end in several ways (the tool exits, the
// time limit passes, the tool cannot be started, its output grows past the cap), sometimes
// close together; whichever delivers first decides, and every later delivery is dropped.
// The reply reaches the handler only while the receiver that asked still exists.
class ResumeBox final
{
public:
    using Handler = std::function<void(std::optional<QString>)>;

    ResumeBox(QObject* receiver, Handler handler);
    Q_DISABLE_COPY_MOVE(ResumeBox)

    void deliver(std::optional<QString> reply);
    [[nodiscard]] bool isResumed() const { return m_resumed; }

private:
    QPointer<QObject> m_receiver;
    Handler m_handler;
    bool m_resumed = false;
};
