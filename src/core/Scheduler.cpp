#include "Scheduler.h"

#include <utility>

void TaskHandle::cancel()
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (auto release = std::exchange(m_state->release, nullptr))
        release();
}

bool TaskHandle::isActive() const
{
    return m_state && !m_state->cancelled && !m_state->finished;
}
