#pragma once

#include <QSettings>
#include <QTest>

#include "FakeFeedFetcher.h"
#include "XdgSandbox.h"
#include "app/AppDelegate.h"
#include "app/DesktopBrowserBridgeSetup.h"
#include "core/FocusSessionStore.h"
#include "platform/linux/DesktopBackend.h"
#include "update/UpdateFeed.h"

// What an end-to-end test gives Quilby's application besides its desktop: the settings file
// and the bridge socket in the sandbox, and an update feed nobody answers. Header only: the
// tests that use it link the application and the test doubles.
class SandboxServices final
{
public:
    explicit SandboxServices(const XdgSandbox& sandbox)
        : m_folder(sandbox.path()), m_settings(m_folder + QStringLiteral("/quilby.conf"), QSettings::IniFormat)
    {
        m_updateFetcher.failEveryFetch();
    }
    Q_DISABLE_COPY_MOVE(SandboxServices)

    [[nodiscard]] AppDelegate::Services forDesktop(Scheduler& scheduler, DesktopBackend& platform)
    {
        return {scheduler,
                platform,
                platform,
                m_settings,
                m_updateFetcher,
                m_feed,
                m_folder + QStringLiteral("/run/bridge"),
                BrowserBridgeFiles::locate()};
    }

private:
    QString m_folder;
    QSettings m_settings;
    // The update checks fail at once, as with no server there, and nothing leaves the machine.
    FakeFeedFetcher m_updateFetcher;
    UpdateFeed m_feed{QUrl(QStringLiteral("http://127.0.0.1:1/version.json")), {QStringLiteral("quilby.app")}, {}};
};

// Writer (primary.desktop) as the primary application, local rules as the judge, detours
// quit after.
inline void chooseWriter(FocusSessionStore& store)
{
    store.refreshInstalledApps();
    store.selectCustomPrimaryAppName(QStringLiteral("writer"));
    QCOMPARE(store.primaryAppBundleID(), QStringLiteral("primary"));
    store.setAiBackend(AIBackend::localRulesOnly);
    store.setHandoffMode(TempAppHandoffMode::quit);
    store.setGoal(QStringLiteral("Finish chapter 3"));
}
