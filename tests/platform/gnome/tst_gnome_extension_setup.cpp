// Getting Quilby's GNOME Shell extension into a real headless GNOME Shell: without it Quilby
// says what to run; `quilby --install-gnome-extension` and the setup window's row install the
// format the shell loads and turn it on for the next login; the shell started again (a log
// out and in) runs it, for the Quilby it was installed for alone.

#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "GnomeShellSession.h"
#include "ManualScheduler.h"
#include "XdgSandbox.h"
#include "platform/linux/NullPlatform.h"
#include "platform/linux/PlatformFactory.h"
#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/gnome/GnomeShellPlatform.h"
#include "sensing/PermissionsManager.h"
#include "ui/dialogs/PermissionRow.h"
#include "ui/dialogs/PermissionsCard.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;

namespace {

// Upper bound for each child process and for the wait on the row's button. Both kinds of wait
// return as soon as they are satisfied, so a generous value costs time only when something hangs.
constexpr int waitMs = 20000;

// Read from disk on each call, so a test sees what the latest install wrote. A missing or
// unparsable file gives an empty object, whose lookups yield empty strings and arrays, so the
// comparisons fail instead of crashing.
QJsonObject installedMetadata()
{
    QFile file(GnomeShellExtension::userFolder() + u"/metadata.json"_s);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Joins the texts of all labels at any depth below the row, so a test can look for a phrase
// without knowing which label carries it.
QString rowText(const PermissionRow& row)
{
    QStringList texts;
    for (const WrappedTextLabel* label : row.findChildren<WrappedTextLabel*>())
        texts << label->text();
    return texts.join(u" | "_s);
}

} // namespace

// The slots form one story and depend on their order, which Qt Test takes from the declarations:
// nothing installed, installed by the command for the quilby executable, shell restarted,
// installed by the row for this test program, shell restarted again. What they share lives in the
// sandbox's folders and the running shell, so a slot moved or run alone meets a different state.
class TestGnomeExtensionSetup final : public QObject
{
    Q_OBJECT

public:
    explicit TestGnomeExtensionSetup(GnomeShellSession& shell) : m_shell(shell) {}

private:
    GnomeShellSession& m_shell;
    ManualScheduler m_scheduler;

    struct Quilby
    {
        // Stays -1 when the process did not start or finish in time, which matches neither the 0
        // nor the 10 the tests expect.
        int status = -1;
        QString out;
        QString err;
    };

    Quilby quilby(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILBY_EXECUTABLE), arguments);
        // Also false when the program could not be started. One still running is killed as the
        // QProcess is destroyed on return.
        if (!process.waitForFinished(waitMs))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    [[nodiscard]] QStringList enabledExtensions()
    {
        QProcess gsettings;
        // Reads the settings as a program in the shell's session would, not with this process's
        // own environment.
        gsettings.setProcessEnvironment(m_shell.clientEnvironment());
        gsettings.start(u"gsettings"_s, {u"get"_s, u"org.gnome.shell"_s, u"enabled-extensions"_s});
        gsettings.waitForFinished(waitMs);
        QStringList uuids;
        // The list prints as ['a@x', 'b@y']; split at the quotes it gives [, a@x, a comma, b@y and
        // ], and only the parts with an @ are kept. Duplicates stay in, which lets a test count
        // how often an extension is listed.
        for (const QString& part : QString::fromUtf8(gsettings.readAllStandardOutput()).split(u'\''))
            if (part.contains(u'@'))
                uuids << part;
        return uuids;
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the other slots, so a shell that did not start is
    // reported once, with its reason.
    void initTestCase() { QVERIFY2(m_shell.isRunning(), qPrintable(m_shell.failure())); }

    void withoutTheExtensionQuilbySaysWhatToRun()
    {
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        QVERIFY(qobject_cast<NullPlatform*>(platform.get()));
        const QString reason = platform->sensingUnavailableReason();
        QVERIFY2(reason.contains(u"\"quilby --install-gnome-extension\", then log out and back in"_s),
                 qPrintable(reason));

        PermissionsManager permissions(*platform, m_scheduler);
        const PermissionsCard card(permissions);
        const PermissionRow& row = card.windowTitlesRow();
        QVERIFY(!row.isGranted());
        QVERIFY2(rowText(row).contains(u"GNOME Shell Extension"_s), qPrintable(rowText(row)));
        QCOMPARE(row.button().text(), u"Install"_s);
    }

    void theCommandInstallsTheFormatThisShellLoads()
    {
        const Quilby first = quilby({u"--install-gnome-extension"_s}, m_shell.clientEnvironment());
        QVERIFY2(first.status == 0, qPrintable(first.err));
        QVERIFY2(first.out.contains(u"GNOME Shell 43"_s) && first.out.contains(u"log out and back in"_s),
                 qPrintable(first.out));

        const QJsonObject metadata = installedMetadata();
        // The canonical path has symbolic links resolved, so the metadata must name the real file
        // even if the build's path goes through a link.
        QCOMPARE(metadata.value(u"quilby-executable"_s).toString(),
                 QFileInfo(QStringLiteral(QUILBY_EXECUTABLE)).canonicalFilePath());
        QVERIFY(metadata.value(u"shell-version"_s).toArray().contains(u"43"_s));
        QVERIFY(enabledExtensions().contains(QString::fromUtf16(GnomeShellExtension::uuid)));

        // Again is harmless: the same files, listed once.
        const Quilby again = quilby({u"--install-gnome-extension"_s}, m_shell.clientEnvironment());
        QCOMPARE(again.status, 0);
        QCOMPARE(enabledExtensions().count(QString::fromUtf16(GnomeShellExtension::uuid)), 1);
    }

    void theCommandSaysWhyItCannot_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("says");
        // No shell on the bus and none installed where the program looks.
        QTest::newRow("no GNOME Shell") << u"PATH"_s << u"/nonexistent"_s << u"GNOME Shell is not installed"_s;
        // /proc/version is a regular file, so no folder can be made below it, whatever the user's
        // rights.
        QTest::newRow("folder that cannot be written")
            << u"XDG_DATA_HOME"_s << u"/proc/version/share"_s << u"could not be installed"_s;
    }

    void theCommandSaysWhyItCannot()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, says);
        QProcessEnvironment environment = m_shell.clientEnvironment();
        environment.insert(variable, value);
        // The shell of this test still runs, so an empty PATH alone would not hide it: the child
        // must lose the session bus too. Only the child's copy of the environment changes.
        if (variable == u"PATH"_s)
            environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
        const Quilby failed = quilby({u"--install-gnome-extension"_s}, environment);
        QCOMPARE(failed.status, 10);
        QVERIFY2(failed.err.startsWith(u"quilby: "_s) && failed.err.contains(says), qPrintable(failed.err));
    }

    void anExtensionOfAnotherQuilbyServesItAlone()
    {
        // The shell of the next login runs what the command installed, for that quilby.
        QVERIFY2(m_shell.restart(), qPrintable(m_shell.failure()));
        // The extension now runs, but for the quilby executable. This test program is another
        // executable, so it still gets the null platform, with a different reason than before the
        // install.
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        QVERIFY(qobject_cast<NullPlatform*>(platform.get()));
        QVERIFY2(platform->sensingUnavailableReason().contains(u"serves only the Quilby it was installed for"_s),
                 qPrintable(platform->sensingUnavailableReason()));

        // The row offers to install it for this Quilby, and says what comes next.
        PermissionsManager permissions(*platform, m_scheduler);
        const PermissionsCard card(permissions);
        const PermissionRow& row = card.windowTitlesRow();
        QVERIFY2(rowText(row).contains(u"another copy of Quilby"_s), qPrintable(rowText(row)));
        QCOMPARE(row.button().text(), u"Install"_s);
        QTest::mouseClick(&row.button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(row.button().text(), u"Check Again"_s, waitMs);
        QVERIFY2(rowText(row).contains(u"log out and back in"_s), qPrintable(rowText(row)));
        QVERIFY(!row.isGranted());
        // The row's install has replaced the path the command wrote with this program's own, which
        // the next slot relies on.
        QCOMPARE(installedMetadata().value(u"quilby-executable"_s).toString(), QCoreApplication::applicationFilePath());
    }

    void afterLoggingInAgainQuilbySees()
    {
        // The running shell still has the extension as it was loaded for the other executable;
        // only a new start picks up the metadata written by the row.
        QVERIFY2(m_shell.restart(), qPrintable(m_shell.failure()));
        const std::unique_ptr<DesktopBackend> platform = createPlatform();
        QVERIFY(qobject_cast<GnomeShellPlatform*>(platform.get()));
        QCOMPARE(platform->name(), u"gnome"_s);
        QVERIFY(platform->sensingUnavailableReason().isEmpty());
        PermissionsManager permissions(*platform, m_scheduler);
        const PermissionsCard card(permissions);
        QVERIFY(card.windowTitlesRow().isGranted());
        QVERIFY2(rowText(card.windowTitlesRow()).contains(u"GNOME Shell Extension"_s),
                 qPrintable(rowText(card.windowTitlesRow())));
    }
};

int main(int argc, char** argv)
{
    XdgSandbox sandbox;
    // The sandbox must exist before this, since the shell takes its settings folders from it, and
    // is destroyed after it. No extension is installed, as the first slot needs a shell without
    // one. A failed start does not end the program here; initTestCase reports it.
    GnomeShellSession shell(GnomeShellSession::Options{.installExtension = false, .executable = {}});
    // Quilby as it starts in a GNOME session, its windows off screen.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(shell.waylandSocket()));
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Qt chooses its platform plugin while QApplication is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    // GNOME's settings, which the sandbox's data folders do not hold.
    qputenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas");
    QApplication app(argc, argv);
    TestGnomeExtensionSetup test(shell);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gnome_extension_setup.moc"
