/*
 * Checks how the desktop's wish for less motion is found, from KDE's kdeglobals file and from
 * GNOME's enable-animations setting. initTestCase() first points both at one temporary folder
 * through the environment; the tests then rewrite the file or run gsettings, and ask a
 * MotionPreference or an AnimationClock. The folder is shared, so what one test writes is still
 * there for the next.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ManualScheduler.h"
#include "ui/animation/AnimationClock.h"
#include "ui/animation/MotionPreference.h"

using namespace Qt::StringLiterals;

class TestMotionPreference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Only our own settings: GNOME's interface schema of our own, kept in a file of
        // our own, and no system kdeglobals.
        const QString schemas = m_home.filePath(u"schemas"_s);
        QVERIFY(QDir().mkpath(schemas));
        QFile schema(schemas + u"/org.gnome.desktop.interface.gschema.xml"_s);
        QVERIFY(schema.open(QIODevice::WriteOnly));
        schema.write(R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
  </schema>
</schemalist>
)");
        schema.close();
        // GSettings reads only compiled schemas, so the XML alone would not be found.
        QCOMPARE(QProcess::execute(u"glib-compile-schemas"_s, {schemas}), 0);
        // Set before the first MotionPreference exists, because GLib remembers its directories
        // once it has looked them up.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath(u"none"_s).toUtf8());
        // The keyfile backend stores values in a plain file under XDG_CONFIG_HOME, so the
        // gsettings child process, which inherits this environment, and the test see the same
        // values.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8());
        qputenv("XDG_DATA_DIRS", m_home.filePath(u"none"_s).toUtf8());
    }

    void kdeAnimationSpeedDecides_data()
    {
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("instant animations") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << true;
        QTest::newRow("normal speed") << QByteArray("[KDE]\nAnimationDurationFactor=1\n") << false;
        QTest::newRow("slower") << QByteArray("[KDE]\nAnimationDurationFactor=2.5\n") << false;
        QTest::newRow("another group") << QByteArray("[General]\nAnimationDurationFactor=0\n") << false;
        // A failed number conversion in Qt gives 0, which would look like instant animations; text
        // that is no number must count as no wish.
        QTest::newRow("garbage") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << false;
    }

    void kdeAnimationSpeedDecides()
    {
        QFETCH(QByteArray, kdeglobals);
        QFETCH(bool, reduced);
        const QString path = m_home.filePath(u"kdeglobals"_s);
        // The row before may have left its file, and the "no file" row needs it gone.
        QFile::remove(path);
        if (!kdeglobals.isEmpty()) {
            // Closed at the end of this block, so the text is on disk before the preference reads
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kdeglobals);
        }
        MotionPreference preference;
        QCOMPARE(preference.desktopPrefersReducedMotion(), reduced);
    }

    void theClockSeesAChangeWithoutARestart()
    {
        // The clock reads the desktop each time an animation asks, never a copy from its start.
        ManualScheduler scheduler;
        const AnimationClock clock(scheduler);
        const QString path = m_home.filePath(u"kdeglobals"_s);
        for (const auto& [factor, reduced] : {std::pair{"1", false}, std::pair{"0", true}, std::pair{"1.5", false}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray("[KDE]\nAnimationDurationFactor=") + factor + '\n');
            file.close();
            QCOMPARE(clock.prefersReducedMotion(), reduced);
        }
    }

    void gnomesSettingIsFollowedWhileKeptOpen()
    {
        // The settings are opened once and read at every ask: a change made by another
        // program (here GNOME's own command-line tool) is seen without opening them again.
        MotionPreference preference;
        // The test before left a factor of 1.5 in kdeglobals, which asks for nothing, so GNOME's
        // setting decides here.
        QVERIFY(!preference.desktopPrefersReducedMotion());
        // Starts with false because the schema's default is true: the first step is already a
        // change.
        for (const bool animations : {false, true, false}) {
            QCOMPARE(QProcess::execute(u"gsettings"_s, {u"set"_s, u"org.gnome.desktop.interface"_s,
                                                        u"enable-animations"_s, animations ? u"true"_s : u"false"_s}),
                     0);
            // The other program's change arrives through a file notification, so the event loop
            // has to run before it shows.
            QTRY_COMPARE(preference.desktopPrefersReducedMotion(), !animations);
        }
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestMotionPreference)
#include "tst_motion_preference.moc"
