/*
 * Checks how the store builds its list of selectable applications and what it derives from it: the
 * primary app and the icons. The fake platform supplies installed and running applications, and
 * the store merges, filters and sorts them when it is constructed. The primary app is then checked
 * against that list, both at construction and at a later refresh. Tests therefore fill the
 * platform first, build the store second and look at the results last.
 */
#include <QTemporaryDir>
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Without a path, one is made from the identifier: "a" gives "/apps/a.desktop". Equal arguments
// give equal options, which lets tests compare whole entries.
InstalledAppOption app(const QString& id, const QString& name, const QString& path = {})
{
    return {id, name, path.isEmpty() ? u"/apps/"_s + id + u".desktop"_s : path};
}

QStringList names(const QList<InstalledAppOption>& options)
{
    QStringList result;
    for (const InstalledAppOption& option : options)
        result << option.name;
    return result;
}

// A store built after the desktop's applications are known, as at launch.
struct CatalogueFixture
{
    // The scheduler and the platform are declared before the store, which is handed both, so they
    // are destroyed after it.
    ManualScheduler scheduler;
    FakePlatform platform;
    std::unique_ptr<FocusSessionStore> store;

    // Call this after filling the platform's lists, since the catalogue is read during
    // construction. What is added later needs a refresh to show up.
    void build() { store = std::make_unique<FocusSessionStore>(scheduler, platform, std::make_unique<FakeJudge>()); }
};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneOptionPerIdentifierFirstWins()
    {
        CatalogueFixture f;
        f.platform.installed = {app(u"org.example.Editor"_s, u"Editor"_s, u"/usr/share/applications/editor.desktop"_s),
                                app(u"org.example.Editor"_s, u"Editor"_s, u"/home/u/.local/editor.desktop"_s)};
        // Five entries go in and two come out. Installed ones are taken before running ones, so
        // the first Editor beats both its second copy and the running one. Portable is kept
        // although it is only running, and the entry without an identifier is dropped.
        f.platform.running = {app(u"org.example.Editor"_s, u"Editor (running)"_s),
                              app(u"org.example.Portable"_s, u"Portable"_s, u"/tmp/portable.desktop"_s),
                              app(QString(), u"No identifier"_s)};
        f.build();
        const QList<InstalledAppOption>& apps = f.store->availableApps();
        QCOMPARE(apps.size(), 2);
        QCOMPARE(apps[0], app(u"org.example.Editor"_s, u"Editor"_s, u"/usr/share/applications/editor.desktop"_s));
        QCOMPARE(apps[1].path, u"/tmp/portable.desktop"_s);
    }

    void priorityNamesThenAlphabetical()
    {
        CatalogueFixture f;
        // Claude, Terminal and Safari lead in that fixed order, whatever order they are installed
        // in. The name has to match as a whole: "claude (old)" is sorted among the rest.
        f.platform.installed = {app(u"z"_s, u"zebra"_s),       app(u"t"_s, u"Terminal"_s), app(u"a"_s, u"Alpha"_s),
                                app(u"c"_s, u"Claude"_s),      app(u"b"_s, u"beta"_s),     app(u"s"_s, u"Safari"_s),
                                app(u"l"_s, u"claude (old)"_s)};
        f.build();
        QCOMPARE(names(f.store->availableApps()), (QStringList{u"Claude"_s, u"Terminal"_s, u"Safari"_s, u"Alpha"_s,
                                                               u"beta"_s, u"claude (old)"_s, u"zebra"_s}));
        QCOMPARE(f.store->primaryAppBundleID(), u"c"_s); // "Claude" by name, not the default identifier
    }

    void primaryStaysValid_data()
    {
        QTest::addColumn<QList<InstalledAppOption>>("installed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        // The default is recognised by its identifier, and the stored name is not refreshed from
        // the list, so "Claude" stays although the option is called "Claude Desktop".
        QTest::newRow("default listed: kept, even under another name")
            << QList<InstalledAppOption>{app(u"com.anthropic.claudefordesktop"_s, u"Claude Desktop"_s),
                                         app(u"a"_s, u"Alpha"_s)}
            << u"Claude"_s << u"com.anthropic.claudefordesktop"_s;
        // Alpha comes first in the list, but a name containing "claude" takes precedence over
        // position.
        QTest::newRow("a name containing claude in any case")
            << QList<InstalledAppOption>{app(u"a"_s, u"Alpha"_s), app(u"k"_s, u"MyCLAUDEtool"_s)} << u"MyCLAUDEtool"_s
            << u"k"_s;
        // First means first after sorting: Beta is installed ahead of Alpha, yet Alpha is chosen.
        QTest::newRow("else the first option")
            << QList<InstalledAppOption>{app(u"b"_s, u"Beta"_s), app(u"a"_s, u"Alpha"_s)} << u"Alpha"_s << u"a"_s;
        QTest::newRow("nothing installed: left alone")
            << QList<InstalledAppOption>{} << u"Claude"_s << u"com.anthropic.claudefordesktop"_s;
    }

    void primaryStaysValid()
    {
        QFETCH(QList<InstalledAppOption>, installed);
        QFETCH(QString, name);
        QFETCH(QString, bundleID);
        CatalogueFixture f;
        f.platform.installed = installed;
        f.build();
        QCOMPARE(f.store->primaryAppName(), name);
        QCOMPARE(f.store->primaryAppBundleID(), bundleID);
    }

    void customNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        // Typed text is trimmed and compared with the listed names regardless of case; a match
        // takes over the listed spelling and identifier. Otherwise the identifier is "custom."
        // plus the lower-cased name with hyphens for spaces, so "Ed/It 2" becomes
        // "custom.ed/it-2".
        QTest::newRow("installed, other case and spaces")
            << u"  visual STUDIO code \n"_s << u"Visual Studio Code"_s << u"code"_s;
        QTest::newRow("two words, not installed") << u" My Editor "_s << u"My Editor"_s << u"custom.my-editor"_s;
        QTest::newRow("other characters kept") << u"Ed/It 2"_s << u"Ed/It 2"_s << u"custom.ed/it-2"_s;
        QTest::newRow("blank: nothing changes") << u" \t "_s << u"Alpha"_s << u"a"_s;
    }

    void customNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, bundleID);
        CatalogueFixture f;
        f.platform.installed = {app(u"a"_s, u"Alpha"_s), app(u"code"_s, u"Visual Studio Code"_s)};
        f.build();
        // Gives every row the same starting point, which the blank row needs to show that nothing
        // changed.
        f.store->selectPrimaryApp(app(u"a"_s, u"Alpha"_s));
        f.store->selectCustomPrimaryAppName(typed);
        QCOMPARE(f.store->primaryAppName(), name);
        QCOMPARE(f.store->primaryAppBundleID(), bundleID);
    }

    void customPrimaryIsReplacedAtTheNextRefresh()
    {
        CatalogueFixture f;
        f.platform.installed = {app(u"a"_s, u"Alpha"_s)};
        f.build();
        f.store->selectCustomPrimaryAppName(u"Nowhere"_s);
        QCOMPARE(f.store->primaryAppBundleID(), u"custom.nowhere"_s);
        // "custom.nowhere" is not in the list, so the refresh applies the same choice as at
        // launch: no default, no name with "claude", hence the first option, Alpha.
        f.store->refreshInstalledApps();
        QCOMPARE(f.store->primaryAppBundleID(), u"a"_s);
    }

    void iconLookUpChain()
    {
        QTemporaryDir dir;
        // The file is really created because a given path counts only if it exists; its content
        // does not matter, so it stays empty.
        const QString existing = dir.filePath(u"given.desktop"_s);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        CatalogueFixture f;
        // Each identifier reaches a different step. "listed" is in the catalogue, "known" is found
        // only through the platform's locations, and "custom.thing" is in neither.
        f.platform.installed = {app(u"listed"_s, u"Listed"_s, u"/gone/listed.desktop"_s)};
        f.platform.locations.insert(u"known"_s, u"/usr/share/applications/known.desktop"_s);
        f.platform.icons.insert(existing, AppIcon{AppIcon::Kind::themeName, u"given"_s});
        f.platform.icons.insert(u"/gone/listed.desktop"_s, AppIcon{AppIcon::Kind::themeName, u"listed"_s});
        f.platform.icons.insert(u"/usr/share/applications/known.desktop"_s,
                                AppIcon{AppIcon::Kind::filePath, u"/icons/known.png"_s});
        f.build();

        // The path handed in wins over the catalogue's own path for the same identifier.
        QCOMPARE(f.store->appIcon(u"listed"_s, existing).value, u"given"_s);
        // A path that does not exist falls through to the list, whether or not its file exists.
        QCOMPARE(f.store->appIcon(u"listed"_s, u"/nowhere.desktop"_s).value, u"listed"_s);
        QCOMPARE(f.store->appIcon(u"known"_s).value, u"/icons/known.png"_s);
        // When every step fails the result is a default-constructed icon, whose kind is generic,
        // so callers get a usable value and not an error.
        QCOMPARE(f.store->appIcon(u"custom.thing"_s, QString()), AppIcon{});
        QCOMPARE(f.store->appIcon(u"custom.thing"_s).kind, AppIcon::Kind::generic);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
