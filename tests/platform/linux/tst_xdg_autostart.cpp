// Starting at login through the user's autostart folder: the entry's presence is the
// setting, and the entry starts this Quilby wherever it lives.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/XdgAutostart.h"

using namespace Qt::StringLiterals;

class TestXdgAutostart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    [[nodiscard]] QString entryPath() const { return m_dir.filePath(u"config/autostart/app.quilby.Quilby.desktop"_s); }

private Q_SLOTS:
    void onAndOff()
    {
        XdgAutostart autostart(entryPath(), u"/usr/bin/quilby"_s);
        QVERIFY(!autostart.isEnabled());
        QCOMPARE(autostart.setEnabled(true), QString());
        QVERIFY(autostart.isEnabled());
        QFile entry(entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\nType=Application\nName=Quilby\n"));
        QVERIFY(text.contains("\nExec=\"/usr/bin/quilby\"\n"));
        QVERIFY(text.contains("\nIcon=app.quilby.Quilby\n"));
        entry.close();

        // Turning it on again keeps one entry; turning it off removes it, twice is fine.
        QCOMPARE(autostart.setEnabled(true), QString());
        QCOMPARE(autostart.setEnabled(false), QString());
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(entryPath()));
        QCOMPARE(autostart.setEnabled(false), QString());
    }

    void theExecLineStartsThisQuilbyWhereverItIs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/usr/bin/quilby"_s << u"\"/usr/bin/quilby\""_s;
        QTest::newRow("spaces") << u"/home/ana/My Apps/quilby"_s << u"\"/home/ana/My Apps/quilby\""_s;
        // Quotes, backticks, dollars and backslashes are escaped inside the quotes, and every
        // backslash once more for the entry's string; a percent sign is doubled.
        QTest::newRow("reserved characters")
            << u"/opt/a\"b`c$d\\e%f/quilby"_s << u"\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f/quilby\""_s;
        QTest::newRow("other scripts") << u"/home/ана/プログラム/quilby"_s << u"\"/home/ана/プログラム/quilby\""_s;
    }

    void theExecLineStartsThisQuilbyWhereverItIs()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execArgument(path), exec);
    }

    void aFolderThatCannotBeWrittenIsReported()
    {
        QFile blocker(m_dir.filePath(u"blocked"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgAutostart autostart(m_dir.filePath(u"blocked/autostart/app.quilby.Quilby.desktop"_s), u"/usr/bin/quilby"_s);
        const QString problem = autostart.setEnabled(true);
        QVERIFY2(problem.contains(u"blocked/autostart"_s), qPrintable(problem));
        QVERIFY(!autostart.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdg_autostart.moc"
