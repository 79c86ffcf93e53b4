/*
 * Holds the callback of each read in a queue and runs them oldest first as the test calls
 * answer().
 */
#include "FakeTabReader.h"

void FakeTabReader::readActiveTab(const QString& bundleID, Done done)
{
    reads.append(bundleID);
    m_pending.append(std::move(done));
}

void FakeTabReader::answer(std::optional<BrowserTab> tab)
{
    Q_ASSERT(!m_pending.isEmpty());
    const Done done = m_pending.takeFirst();
    done(std::move(tab));
}
