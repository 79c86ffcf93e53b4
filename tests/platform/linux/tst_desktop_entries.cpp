/*
 * Checks how DesktopEntryIndex lists, names, matches and launches desktop entries, using files
 * written into an XdgSandbox. initTestCase() writes the entries and loads m_index once, and the
 * listing, matching and icon tests all read that shared index. Each entry written there is shaped
 * for particular later checks, so changing one can alter the expected lists or matches further
 * down. The language test loads an index of its own, and the launch test works from a file path
 * without the index.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "XdgSandbox.h"
#include "platform/linux/DesktopEntryIndex.h"

using namespace Qt::StringLiterals;

namespace {

// extra is appended as it stands and so must consist of whole lines. An Exec line in it comes
// after the default one and does not replace it.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

// Keeps the order of the index, so callers can check sorting as well as content.
QStringList ids(const QList<DesktopEntryIndex::Entry>& entries, bool shownOnly)
{
    QStringList result;
    for (const DesktopEntryIndex::Entry& entry : entries) {
        if (entry.shown || !shownOnly)
            result.append(entry.id);
    }
    return result;
}

} // namespace

class TestDesktopEntries final : public QObject
{
    Q_OBJECT

public:
    explicit TestDesktopEntries(XdgSandbox& sandbox) : m_sandbox(sandbox) {}

private:
    // Not owned; main() keeps the sandbox alive longer than this object.
    XdgSandbox& m_sandbox;
    DesktopEntryIndex m_index;
    QString m_editorPath;
    QString m_iconPath;

    // Creates a script in the sandbox's bin folder and returns its path encoded as bytes, ready to
    // be joined into an Exec line.
    QByteArray makeProgram(const QString& name)
    {
        const QString path = m_sandbox.path() + u"/bin/"_s + name;
        QDir().mkpath(m_sandbox.path() + u"/bin"_s);
        QFile program(path);
        if (program.open(QIODevice::WriteOnly))
            program.write("#!/bin/sh\n");
        // Without the execute permission the file would not count as a program.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFile::encodeName(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString user = m_sandbox.userApplications();
        const QString system = m_sandbox.systemApplications();
        m_iconPath = m_sandbox.path() + u"/tool.png"_s;
        QFile icon(m_iconPath);
        // Opening for writing creates the file. It stays empty, and the icon test still expects it
        // to be reported as a file.
        QVERIFY(icon.open(QIODevice::WriteOnly));
        // Entries whose program is missing are left out, so the programs must exist.
        const QByteArray editor = makeProgram(u"example-editor"_s);
        const QByteArray tool = makeProgram(u"vendor-tool"_s);

        // The user's own entry shadows the system one of the same ID.
        m_editorPath =
            m_sandbox.writeEntry(user, u"org.example.Editor.desktop"_s,
                                 "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
                                 "Exec=" +
                                     editor + " %F\nStartupWMClass=ExampleEditorWindow\nIcon=org.example.editor\n");
        // The different name reveals which file won: the listing test expects "Editor" and the
        // path of the user's file.
        m_sandbox.writeEntry(system, u"org.example.Editor.desktop"_s, entry("Old Editor"));
        // A subfolder becomes part of the ID with a dash for the slash, so vendor/tool.desktop is
        // found as vendor-tool.
        m_sandbox.writeEntry(system, u"vendor/tool.desktop"_s,
                             entry("Tool", "Exec=" + tool + " --run\nIcon=" + QFile::encodeName(m_iconPath) + "\n"));
        m_sandbox.writeEntry(system, u"firefox-esr.desktop"_s, entry("Firefox ESR", "Icon=firefox-esr.png\n"));
        m_sandbox.writeEntry(system, u"org.gnome.Gtkapp.desktop"_s, entry("Gtk App", "Icon=/nonexistent/icon.png\n"));
        m_sandbox.writeEntry(system, u"org.kde.kapp.desktop"_s, entry("K App"));
        // Kept out of the shown list, yet its window class must still lead to it.
        m_sandbox.writeEntry(system, u"settings-helper.desktop"_s,
                             entry("Settings Helper", "NoDisplay=true\nStartupWMClass=HelperWindow\n"));
        // The listing test expects this entry not to be shown, so the tests need a current desktop
        // other than KDE.
        m_sandbox.writeEntry(system, u"kde-only.desktop"_s, entry("KDE Only", "OnlyShowIn=KDE;\n"));
        // The StartupWMClass would match the window in the "hidden entry" row if Hidden entries
        // were indexed.
        m_sandbox.writeEntry(system, u"removed.desktop"_s, entry("Removed", "Hidden=true\nStartupWMClass=Removed\n"));
        m_sandbox.writeEntry(system, u"uninstalled.desktop"_s, entry("Uninstalled", "TryExec=/nonexistent/program\n"));
        m_sandbox.writeEntry(system, u"not-an-app.desktop"_s, "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x\n");
        // Has to follow the writes above, since the tests read this loaded copy.
        m_index = DesktopEntryIndex::load();
    }

    // Entries are expected in ID order. Sorted by name, Editor would come before Firefox ESR.
    void listsEntriesAsTheDesktopDoes()
    {
        // Hidden entries, entries whose TryExec is missing and links are no applications;
        // NoDisplay and OnlyShowIn entries are applications that are not listed.
        QCOMPARE(ids(m_index.entries(), false),
                 (QStringList{u"firefox-esr"_s, u"kde-only"_s, u"org.example.Editor"_s, u"org.gnome.Gtkapp"_s,
                              u"org.kde.kapp"_s, u"settings-helper"_s, u"vendor-tool"_s}));
        QCOMPARE(ids(m_index.entries(), true),
                 (QStringList{u"firefox-esr"_s, u"org.example.Editor"_s, u"org.gnome.Gtkapp"_s, u"org.kde.kapp"_s,
                              u"vendor-tool"_s}));
        const DesktopEntryIndex::Entry* editor = m_index.find(u"org.example.Editor"_s);
        QVERIFY(editor);
        QCOMPARE(editor->name, u"Editor"_s);
        QCOMPARE(editor->path, m_editorPath);
        QVERIFY(!m_index.find(u"removed"_s));
    }

    void namesFollowTheLanguage()
    {
        qputenv("LANGUAGE", "de");
        const DesktopEntryIndex german = DesktopEntryIndex::load();
        // Unset before the names are compared, so they must have been chosen during load(). It
        // also keeps German out of the later tests.
        qunsetenv("LANGUAGE");
        QCOMPARE(german.find(u"org.example.Editor"_s)->name, u"Bearbeiter"_s);
        // This entry has no Name[de], so the plain Name is used.
        QCOMPARE(german.find(u"vendor-tool"_s)->name, u"Tool"_s);
    }

    // An empty column means that the window does not supply that hint; an empty expected value
    // means no match.
    void matchesWindowsToEntries_data()
    {
        QTest::addColumn<QString>("gtkID");
        QTest::addColumn<QString>("kdeFile");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");

        QTest::newRow("GTK application ID")
            << u"org.gnome.Gtkapp"_s << QString() << u"gtkapp"_s << u"Gtkapp"_s << QString() << u"org.gnome.Gtkapp"_s;
        // An ID without an entry must not end the search, as the later hints can still match.
        QTest::newRow("unknown GTK ID falls through to the class")
            << u"org.gnome.Unknown"_s << QString() << u"firefox-esr"_s << u"Firefox-esr"_s << QString()
            << u"firefox-esr"_s;
        QTest::newRow("KDE desktop file")
            << QString() << u"org.kde.kapp"_s << u"kapp"_s << u"kapp"_s << QString() << u"org.kde.kapp"_s;
        // The folder and the .desktop suffix are dropped, leaving org.kde.kapp as the ID to look
        // up.
        QTest::newRow("KDE desktop file as a path") << QString() << u"/usr/share/applications/org.kde.kapp.desktop"_s
                                                    << QString() << QString() << QString() << u"org.kde.kapp"_s;
        QTest::newRow("instance against StartupWMClass")
            << QString() << QString() << u"ExampleEditorWindow"_s << u"Other"_s << QString() << u"org.example.Editor"_s;
        QTest::newRow("class against StartupWMClass")
            << QString() << QString() << u"editor"_s << u"ExampleEditorWindow"_s << QString()
            << u"org.example.Editor"_s;
        // Both hints fit an entry here, HelperWindow the settings helper and ExampleEditorWindow
        // the editor, so the row fixes which one wins.
        QTest::newRow("instance before class") << QString() << QString() << u"HelperWindow"_s
                                               << u"ExampleEditorWindow"_s << QString() << u"settings-helper"_s;
        QTest::newRow("class against the ID in any case")
            << QString() << QString() << u"Navigator"_s << u"FIREFOX-ESR"_s << QString() << u"firefox-esr"_s;
        QTest::newRow("ID from a subfolder")
            << QString() << QString() << u"vendor-tool"_s << u"Vendor"_s << QString() << u"vendor-tool"_s;
        // The folder differs from the one in the Exec line, so the match rests on the file name
        // example-editor.
        QTest::newRow("executable against Exec") << QString() << QString() << u"main"_s << u"Main"_s
                                                 << u"/usr/lib/example/example-editor"_s << u"org.example.Editor"_s;
        // Linux adds " (deleted)" to the executable link of a process whose file was removed or
        // replaced. The suffix must be ignored for vendor-tool to match.
        QTest::newRow("replaced executable") << QString() << QString() << QString() << QString()
                                             << u"/opt/vendor/bin/vendor-tool (deleted)"_s << u"vendor-tool"_s;
        QTest::newRow("hidden entry matches nothing")
            << QString() << QString() << u"removed"_s << u"Removed"_s << QString() << QString();
        QTest::newRow("no entry") << QString() << QString() << u"xterm"_s << u"XTerm"_s << u"/usr/bin/xterm"_s
                                  << QString();
    }

    void matchesWindowsToEntries()
    {
        QFETCH(QString, gtkID);
        QFETCH(QString, kdeFile);
        QFETCH(QString, instance);
        QFETCH(QString, wmClass);
        QFETCH(QString, executable);
        QFETCH(QString, expected);

        // The braces fill the argument by position, so the hints must stay in this order.
        const DesktopEntryIndex::Entry* entry = m_index.match({gtkID, kdeFile, instance, wmClass, executable});
        QCOMPARE(entry ? entry->id : QString(), expected);
    }

    void iconsAreThemeNamesOrFiles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("theme name") << u"org.example.Editor"_s << int(AppIcon::Kind::themeName)
                                    << u"org.example.editor"_s;
        // A placeholder, because the sandbox path is known only at run time; the test swaps in
        // m_iconPath.
        QTest::newRow("file") << u"vendor-tool"_s << int(AppIcon::Kind::filePath) << u"(file)"_s;
        QTest::newRow("theme name with an extension")
            << u"firefox-esr"_s << int(AppIcon::Kind::themeName) << u"firefox-esr"_s;
        // An absolute path to a file that does not exist gives the generic kind with no value,
        // just like having no Icon line.
        QTest::newRow("missing file") << u"org.gnome.Gtkapp"_s << int(AppIcon::Kind::generic) << QString();
        QTest::newRow("no icon") << u"org.kde.kapp"_s << int(AppIcon::Kind::generic) << QString();
    }

    void iconsAreThemeNamesOrFiles()
    {
        QFETCH(QString, id);
        QFETCH(int, kind);
        QFETCH(QString, value);
        if (value == u"(file)"_s)
            value = m_iconPath;
        QCOMPARE(DesktopEntryIndex::icon(m_index.find(id)->path), (AppIcon{AppIcon::Kind(kind), value}));
        // An entry file that does not exist gives a default icon.
        QCOMPARE(DesktopEntryIndex::icon(m_sandbox.path() + u"/missing.desktop"_s), AppIcon{});
    }

    void launchesWithoutAShell()
    {
        // A shell would split this at the semicolon and run the second half.
        const QString target = m_sandbox.path() + u"/a;touch b"_s;
        // The default Exec line is removed so that touch is the one command in the entry. The
        // quotes make the target a single argument despite its space and semicolon.
        const QString path =
            m_sandbox.writeEntry(m_sandbox.userApplications(), u"launcher.desktop"_s,
                                 entry("Launcher", "Exec=/usr/bin/touch \"" + QFile::encodeName(target) + "\"\n")
                                     .replace("Exec=true\n", ""));
        QVERIFY(DesktopEntryIndex::launch(path));
        // The program runs as a separate process, so its file may appear some time after launch()
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 5000);
        QVERIFY(!QFile::exists(QDir::current().filePath(u"b"_s)));
        QVERIFY(!DesktopEntryIndex::launch(m_sandbox.path() + u"/missing.desktop"_s));
    }

    void iconSearchPathsFollowTheDataFolders()
    {
        const QStringList paths = DesktopEntryIndex::iconThemeSearchPaths();
        // These checks use contains(), so further folders and their order are left open, while the
        // fallback list below must match exactly.
        QVERIFY(paths.contains(m_sandbox.path() + u"/home/.local/share/icons"_s));
        QVERIFY(paths.contains(m_sandbox.path() + u"/home/.icons"_s));
        QVERIFY(paths.contains(m_sandbox.path() + u"/system/icons"_s));
        QCOMPARE(DesktopEntryIndex::iconFallbackSearchPaths(), QStringList{u"/usr/share/pixmaps"_s});
    }
};

// A hand-written main is needed because the test object takes the sandbox in its constructor. The
// sandbox is created first and therefore destroyed last, after the application and the test that
// refers to it.
int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    QCoreApplication app(argc, argv);
    TestDesktopEntries test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_entries.moc"
