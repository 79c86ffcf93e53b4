// Quilby's GNOME Shell extension as Quilby carries it: the format each shell version loads,
// the files of each format, writing them, and the module format loaded by GJS against
// stand-ins of the shell's modules (GNOME 45 and later do not run on Debian 12).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/gnome/GnomeShellExtension.h"

using namespace Qt::StringLiterals;
using GnomeShellExtension::Format;

// Checks the extension as text first and as running code last: which format a version string
// selects, what the generated metadata and script contain, what lands on disk, and whether GJS
// loads the module format. The tests compare what files() gives for a format with what write()
// leaves in a folder. They share no state, so they can run in any order. The optional format is
// declared as a metatype so that it can be a column of test data.
Q_DECLARE_METATYPE(std::optional<GnomeShellExtension::Format>)

namespace {

// Missing or malformed metadata gives an empty object, so the caller's comparisons fail and not
// the lookup.
QJsonObject metadataOf(Format format, const QString& executable)
{
    for (const GnomeShellExtension::File& file : GnomeShellExtension::files(format, executable)) {
        if (file.name == u"metadata.json"_s)
            return QJsonDocument::fromJson(file.contents).object();
    }
    return {};
}

// The executable is fixed to the path that writingReplacesWhatIsThere writes last, so that its
// byte comparison holds.
QByteArray scriptOf(Format format)
{
    for (const GnomeShellExtension::File& file : GnomeShellExtension::files(format, u"/usr/bin/quilby"_s)) {
        if (file.name == u"extension.js"_s)
            return file.contents;
    }
    return {};
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestGnomeShellExtension final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachShellGetsTheFormatItLoads_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<Format>>("format");
        QTest::newRow("42") << u"42.0"_s << std::optional(Format::legacy);
        QTest::newRow("43, as D-Bus says it") << u"43.9"_s << std::optional(Format::legacy);
        QTest::newRow("44 beta") << u"44.beta"_s << std::optional(Format::legacy);
        QTest::newRow("45") << u"45.0"_s << std::optional(Format::modules);
        QTest::newRow("as gnome-shell --version says it") << u"GNOME Shell 46.2"_s << std::optional(Format::modules);
        QTest::newRow("50") << u"50.alpha"_s << std::optional(Format::modules);
        QTest::newRow("too old") << u"41.3"_s << std::optional<Format>();
        QTest::newRow("no version") << u"GNOME Shell"_s << std::optional<Format>();
        QTest::newRow("empty") << u""_s << std::optional<Format>();
        // Twenty digits do not fit in 64 bits, whose largest value is 18446744073709551615. The
        // number must still count as a newer shell and not as no version at all.
        QTest::newRow("absurd number") << u"99999999999999999999"_s << std::optional(Format::modules);
    }

    void eachShellGetsTheFormatItLoads()
    {
        QFETCH(QString, version);
        QFETCH(std::optional<Format>, format);
        QCOMPARE(GnomeShellExtension::formatFor(version), format);
    }

    void eachFormatListsTheShellsThatLoadIt_data()
    {
        QTest::addColumn<Format>("format");
        QTest::newRow("legacy") << Format::legacy;
        QTest::newRow("modules") << Format::modules;
    }

    void eachFormatListsTheShellsThatLoadIt()
    {
        QFETCH(Format, format);
        // A space and letters outside ASCII must survive the way into JSON and back unchanged.
        const QString executable = u"/opt/Quilby Ünïcode/bin/quilby"_s;
        const QJsonObject metadata = metadataOf(format, executable);
        QCOMPARE(metadata.value(u"uuid"_s).toString(), QString::fromUtf16(GnomeShellExtension::uuid));
        QVERIFY(!metadata.value(u"name"_s).toString().isEmpty());
        QVERIFY(!metadata.value(u"description"_s).toString().isEmpty());
        QCOMPARE(metadata.value(u"quilby-executable"_s).toString(), executable);
        // Locked screens too: GNOME turns other extensions off there, and Quilby would lose
        // the windows until it started again.
        QVERIFY(metadata.value(u"session-modes"_s).toArray().contains(u"unlock-dialog"_s));
        const QJsonArray versions = metadata.value(u"shell-version"_s).toArray();
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!versions.isEmpty());
        for (const QJsonValue& version : versions)
            QCOMPARE(GnomeShellExtension::formatFor(version.toString()), std::optional(format));

        const QByteArray script = scriptOf(format);
        QVERIFY(script.contains("class QuilbyService"));
        QVERIFY(!script.contains("@QUILBY_SERVICE@"));
        // Comparing the two truths checks each format in both directions: modules must have the
        // export and no imports object, legacy the reverse.
        QCOMPARE(script.contains("export default class"), format == Format::modules);
        QCOMPARE(script.contains("imports."), format == Format::legacy);
    }

    void writingReplacesWhatIsThere()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"extensions/quilby@quilby.app"_s);
        // The parent folder does not exist yet, so write has to make it as well. An empty string
        // means success. This first write differs from the second in both format and path, so
        // anything left of it shows in the checks that follow.
        QCOMPARE(GnomeShellExtension::write(Format::modules, u"/old/quilby"_s, folder), QString());
        QCOMPARE(GnomeShellExtension::write(Format::legacy, u"/usr/bin/quilby"_s, folder), QString());
        QCOMPARE(read(folder + u"/extension.js"_s), scriptOf(Format::legacy));
        QCOMPARE(GnomeShellExtension::servedExecutable(folder), u"/usr/bin/quilby"_s);
        QVERIFY(QFileInfo(folder + u"/metadata.json"_s).permissions().testFlag(QFileDevice::ReadOther));

        // A folder that cannot be made is said, not ignored.
        QFile blocker(dir.filePath(u"file"_s));
        // Opening for writing creates the file. No folder can be made beneath a regular file, so
        // the write below fails whoever runs the test.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString error =
            GnomeShellExtension::write(Format::legacy, u"/usr/bin/quilby"_s, dir.filePath(u"file/quilby@quilby.app"_s));
        QVERIFY2(error.contains(u"file/quilby@quilby.app"_s), qPrintable(error));
    }

    void theModuleFormatLoadsAsNewerShellsLoadIt()
    {
        QProcess gjs;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The shell's own type libraries, where Debian keeps them.
        environment.insert(u"GI_TYPELIB_PATH"_s, QStringLiteral(QUILBY_SHELL_TYPELIBS));
        environment.insert(u"LD_LIBRARY_PATH"_s, QStringLiteral(QUILBY_SHELL_TYPELIBS));
        // Without the inherited address, the session bus in play is the private one that
        // dbus-run-session starts.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        gjs.setProcessEnvironment(environment);
        gjs.setProcessChannelMode(QProcess::MergedChannels);
        // The -m option makes gjs load the script as an ES module, which import and export need;
        // the last two arguments are handed to the script.
        gjs.start(u"dbus-run-session"_s, {u"--"_s, u"gjs"_s, u"-m"_s, QStringLiteral(QUILBY_CHECK_MODULE_FORMAT),
                                          QStringLiteral(QUILBY_SHELL_STUBS), QStringLiteral(QUILBY_MODULE_EXTENSION)});
        QVERIFY(gjs.waitForFinished(30000));
        const QByteArray said = gjs.readAll();
        // The exit code means something only after a normal exit, so both are checked; the merged
        // output serves as the failure message.
        QVERIFY2(gjs.exitStatus() == QProcess::NormalExit && gjs.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("ok"), said.constData());
    }
};

QTEST_GUILESS_MAIN(TestGnomeShellExtension)
#include "tst_gnome_shell_extension.moc"
