#include "judge/ResumeBox.h"

#include <utility>

ResumeBox::ResumeBox(QObject* receiver, Handler handler) : m_receiver(receiver), m_handler(std::move(handler))
{}

void ResumeBox::deliver(std::optional<QString> reply)
{
    if (m_resumed)
        return;
    m_resumed = true;
    // Let go of the handler before calling it: it may well start the next run.
    Handler handler = std::exchange(m_handler, nullptr);
    if (m_receiver)
        handler(std::move(reply));
}
