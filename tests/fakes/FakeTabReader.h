#pragma once

#include <QList>
#include <QStringList>

#include "core/TabReader.h"

// A tab reader whose answers the test gives by hand, one read at a time.
class FakeTabReader final : public TabReader
{
public:
    FakeTabReader() = default;
    Q_DISABLE_COPY_MOVE(FakeTabReader)

    QSet<QString> supported;
    // Every read asked for, in order, by bundle identifier.
    QStringList reads;

    [[nodiscard]] QSet<QString> supportedBrowserBundleIDs() const override { return supported; }
    void readActiveTab(const QString& bundleID, Done done) override;

    // Reads asked for and not answered yet.
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }
    // Answers the oldest read still waiting.
    void answer(std::optional<BrowserTab> tab);

private:
    QList<Done> m_pending;
};
