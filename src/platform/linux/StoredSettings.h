#pragma once

#include <QObject>
#include <QString>

#include "core/Scheduler.h"

class FocusSessionStore;
class QSettings;

// The user's settings kept across restarts, in the settings file Quilby already uses: the
// goal, the primary application, the companion switch, the handoff mode, the AI tool,
// vision, the sprint length and the blocked domains. Nothing of a running session is kept.
//
// load() puts what the file remembers into the store. A value that is missing keeps the
// store's default; one that is not valid keeps it too, with one warning naming the key.
// Afterwards every change is written, a moment after the last one, so typing a goal costs
// one write, not one per key. A file that cannot be written is warned about once, and
// Quilby carries on with the settings in memory.
class StoredSettings final : public QObject
{
    Q_OBJECT

public:
    // The group of the settings file the keys live in.
    static constexpr QLatin1StringView group{"settings"};
    static constexpr Scheduler::Duration writeDelay{1000};
    // Beyond these a value is taken for damage, not for a choice.
    static constexpr qsizetype maxGoalLength = 10'000;
    static constexpr qsizetype maxNameLength = 512;
    static constexpr qsizetype maxDomains = 1000;
    static constexpr qsizetype maxDomainLength = 1000;
    static constexpr int maxMinutes = 100'000;

    // settings, store and scheduler must outlive this object.
    StoredSettings(QSettings& settings, FocusSessionStore& store, Scheduler& scheduler, QObject* parent = nullptr);
    // Writes what is still waiting.
    ~StoredSettings() override;
    Q_DISABLE_COPY_MOVE(StoredSettings)

    // Reads the file into the store and starts following the store's changes. Call once,
    // before any window shows.
    void load();
    // Writes every setting now, if any changed since the last write.
    void flush();
    [[nodiscard]] bool hasPendingWrite() const { return m_pendingWrite.isActive(); }

private:
    void scheduleWrite();
    void write();
    void warnAboutFile(const QString& problem);

    QSettings& m_settings;
    FocusSessionStore& m_store;
    Scheduler& m_scheduler;
    TaskHandle m_pendingWrite;
    bool m_dirty = false;
    // A file that cannot be written is said once, not at every change.
    bool m_toldWriteFailure = false;
};
