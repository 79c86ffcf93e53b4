/*
 * Checks how StoredSettings carries a FocusSessionStore's settings to and from an INI file: what
 * it accepts, what it replaces with a default and warns about, and when it writes. A test puts
 * bytes on disk or changes the store, lets the fixture's clock run, then compares the whole store
 * with a Remembered value. The file must be in place before QSettings is opened on it, and load()
 * comes before the store is changed. The tests share one temporary folder, emptied after each data
 * row, so no row sees another's file.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "CapturedWarnings.h"
#include "StoreFixture.h"
#include "platform/linux/StoredSettings.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the store holds of the remembered settings, for comparing in one go.
struct Remembered
{
    // Goal and application have no initial value here, because defaults() supplies them. The
    // members below carry the first-start values themselves, so a test changes just the fields it
    // is about.
    QString goal;
    QString appName;
    QString appID;
    bool companion = true;
    TempAppHandoffMode handoff = TempAppHandoffMode::quit;
    AIBackend backend = AIBackend::claudeCLI;
    bool vision = false;
    // Zero stands for an open session, so it is a valid value and not a sign that the setting is
    // absent. An absent or refused value gives 25.
    int minutes = 25;
    QStringList domains = FocusSessionStore::defaultBlockedDomains();

    static Remembered of(const FocusSessionStore& store)
    {
        // The values fill the members by position. Keep this list in the order of the
        // declarations: two neighbouring strings that change places would still compile.
        return {
            store.goal(),          store.primaryAppName(), store.primaryAppBundleID(), store.claudeCodeEnabled(),
            store.handoffMode(),   store.aiBackend(),      store.aiVisionEnabled(),    store.targetDurationMinutes(),
            store.blockedDomains()};
    }
    // Compares member by member, so a new field takes part by itself. It must still be added by
    // hand to of() and describe(), or it would be compared without being read or shown.
    friend bool operator==(const Remembered&, const Remembered&) = default;
};

// The defaults of a first start, with the primary application the empty desktop leaves.
Remembered defaults()
{
    // Only the first three members are named; the other six take their initial values from the
    // struct.
    return {{}, u"Claude"_s, u"com.anthropic.claudefordesktop"_s};
}

// Makes the text a failed comparison prints. The goal is cut to 40 characters and the domains to
// the first three plus their number, so the rows with a megabyte goal or 10 000 domains stay
// readable. Each arg() call fills the lowest placeholders still open, so the calls must follow the
// numbering.
char* describe(const Remembered& r)
{
    return QTest::toString(u"goal=%1 app=%2/%3 companion=%4 handoff=%5 tool=%6 vision=%7 minutes=%8 domains=%9 (%10)"_s
                               .arg(r.goal.left(40), r.appName, r.appID)
                               .arg(r.companion)
                               .arg(rawValue(r.handoff), rawValue(r.backend))
                               .arg(r.vision)
                               .arg(r.minutes)
                               .arg(r.domains.mid(0, 3).join(u','))
                               .arg(r.domains.size()));
}

// Creates the file or replaces its contents. The file is closed when the function returns, so a
// QSettings opened afterwards finds all the bytes on disk.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

namespace QTest {
// QCOMPARE picks up this specialisation to print both sides. It has to stand in namespace QTest
// and before the first comparison of Remembered values. The returned buffer is allocated, and Qt
// Test frees it.
template<> char* toString(const Remembered& remembered)
{
    return describe(remembered);
}
} // namespace QTest

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, and cleanup() follows each row.
class TestStoredSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    [[nodiscard]] QString path() const { return m_dir.filePath(u"quilby.conf"_s); }

private Q_SLOTS:
    void cleanup()
    {
        // The folder is removed and made again under the same path, because m_dir lives as long as
        // the test object. This also clears away damaged copies and the obstacles the unwritable
        // cases set up.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void handEditedFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<Remembered>("expected");
        // The keys the warnings name, one warning each.
        QTest::addColumn<QStringList>("warnedKeys");

        // Each field but the domains visibly differs from its default, so a setting that load()
        // passes over shows up as a mismatch. The goal mixes scripts to prove the file is read as
        // UTF-8.
        Remembered everything{u"Kapitel 3 schreiben — 第三章を書く"_s,
                              u"Visual Studio Code"_s,
                              u"code"_s,
                              false,
                              TempAppHandoffMode::hide,
                              AIBackend::opencodeCLI,
                              true,
                              45,
                              {u"news.ycombinator.com"_s, u"example.org"_s}};
        // Nothing written yet: a first start, quietly.
        QTest::newRow("no file at all") << QByteArray() << defaults() << QStringList{};
        // The enumerations are stored by their display text, such as "Hide App", and not by
        // number. The domains are an unquoted comma list, which QSettings splits by itself.
        QTest::newRow("every setting") << QByteArray("[settings]\n"
                                                     "goal=Kapitel 3 schreiben — 第三章を書く\n"
                                                     "primaryAppName=Visual Studio Code\n"
                                                     "primaryAppID=code\n"
                                                     "companionApps=false\n"
                                                     "handoffMode=Hide App\n"
                                                     "aiTool=OpenCode CLI\n"
                                                     "vision=true\n"
                                                     "sprintMinutes=45\n"
                                                     "blockedDomains=news.ycombinator.com, example.org\n")
                                       << everything << QStringList{};
        QTest::newRow("no settings group yet")
            << QByteArray("[General]\nquilby.update.promptedVersion=0.2.0\n") << defaults() << QStringList{};

        // Zero minutes is kept without a warning, while the -5 in the next row is refused and
        // leaves 25.
        Remembered open = defaults();
        open.minutes = 0;
        QTest::newRow("open session") << QByteArray("[settings]\nsprintMinutes=0\n") << open << QStringList{};
        QTest::newRow("negative minutes")
            << QByteArray("[settings]\nsprintMinutes=-5\n") << defaults() << QStringList{u"settings/sprintMinutes"_s};
        QTest::newRow("minutes in words") << QByteArray("[settings]\nsprintMinutes=twenty\n") << defaults()
                                          << QStringList{u"settings/sprintMinutes"_s};
        // The number is larger than a 32-bit int can hold (2147483647). It must be refused, not
        // wrapped round or cut to some limit.
        QTest::newRow("minutes beyond reason") << QByteArray("[settings]\nsprintMinutes=99999999999\n") << defaults()
                                               << QStringList{u"settings/sprintMinutes"_s};

        // Five bad values give five warnings and leave five defaults. Even vision=2 is refused
        // rather than taken as true. The goal uses QSettings' @Variant form, which holds a
        // serialised value instead of text.
        QTest::newRow("wrong types and unknown names")
            << QByteArray("[settings]\ncompanionApps=maybe\nvision=2\nhandoffMode=Explode App\naiTool=GPT-9\n"
                          "goal=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
            << defaults()
            << QStringList{u"settings/goal"_s, u"settings/companionApps"_s, u"settings/vision"_s,
                           u"settings/handoffMode"_s, u"settings/aiTool"_s};

        // QSettings splits an unquoted value at its commas, so this goal arrives as the list
        // "Write intro" and "outline and tests". It has to be joined again with a comma and a
        // space to give what was typed.
        Remembered goalOnly = defaults();
        goalOnly.goal = u"Write intro, outline and tests"_s;
        QTest::newRow("a goal with commas, unquoted")
            << QByteArray("[settings]\ngoal=Write intro, outline and tests\n") << goalOnly << QStringList{};
        // The byte c3 opens a two-byte character, but "(" cannot continue it, and ff and fe never
        // occur in UTF-8. The goal is dropped as a whole, not patched with replacement characters.
        QTest::newRow("a goal of invalid UTF-8")
            << QByteArray("[settings]\ngoal=caf\xc3(\xff\xfe\n") << defaults() << QStringList{u"settings/goal"_s};
        // 1 << 20 is 1048576 letters. A goal that long is refused altogether, not shortened.
        QTest::newRow("a goal of a megabyte") << QByteArray("[settings]\ngoal=" + QByteArray(1 << 20, 'g') + "\n")
                                              << defaults() << QStringList{u"settings/goal"_s};

        // Name and identifier count only as a pair. When one is missing or empty, both fall back
        // to the default application, and the warning names the half that is at fault.
        QTest::newRow("an application without its identifier") << QByteArray("[settings]\nprimaryAppName=Writer\n")
                                                               << defaults() << QStringList{u"settings/primaryAppID"_s};
        QTest::newRow("an application with an empty name")
            << QByteArray("[settings]\nprimaryAppName=\nprimaryAppID=writer\n") << defaults()
            << QStringList{u"settings/primaryAppName"_s};

        // Builds "0.example.com, 1.example.com, ..." with no comma before the first. The oversized
        // list is replaced by the default list with a single warning, not one for each domain.
        QByteArray manyDomains = "[settings]\nblockedDomains=";
        for (int i = 0; i < 10'000; ++i)
            manyDomains += (i ? ", " : "") + QByteArray::number(i) + ".example.com";
        QTest::newRow("10 000 domains") << manyDomains + "\n"
                                        << defaults() << QStringList{u"settings/blockedDomains"_s};
        // Without a comma QSettings returns a plain string and not a list, so this row covers the
        // other form the same key can take.
        Remembered oneDomain = defaults();
        oneDomain.domains = {u"example.com"_s};
        QTest::newRow("a single domain") << QByteArray("[settings]\nblockedDomains=example.com\n") << oneDomain
                                         << QStringList{};
        // An empty value means the user blocks nothing, and it is respected. Only a missing or
        // refused key brings the default domains back.
        Remembered noDomains = defaults();
        noDomains.domains = {};
        QTest::newRow("no domains") << QByteArray("[settings]\nblockedDomains=\n") << noDomains << QStringList{};
        // The file holds the escape as text, and QSettings turns it into the control character.
        // One bad entry rejects the whole list, so x.com is not kept either.
        QTest::newRow("a domain with a control character")
            << QByteArray("[settings]\nblockedDomains=x.com, \"bad\\x1b.com\"\n") << defaults()
            << QStringList{u"settings/blockedDomains"_s};

        // A group with no closing bracket spoils only itself.
        Remembered slipped = defaults();
        // The broken header comes first and the good group after it, so the 45 shows that reading
        // went on past the slip.
        slipped.minutes = 45;
        QTest::newRow("a hand-edit's slip")
            << QByteArray("[General\nquilby.update.promptedVersion=0.2.0\n[settings]\nsprintMinutes=45\n") << slipped
            << QStringList{u"has lines that are not settings"_s};

        // One bad value does not take the good ones with it.
        Remembered mixed = defaults();
        // The goal and the tool come from the file, while the refused -1 leaves the minutes at 25.
        mixed.goal = u"Ship it"_s;
        mixed.backend = AIBackend::localRulesOnly;
        QTest::newRow("good and bad side by side")
            << QByteArray("[settings]\ngoal=Ship it\nsprintMinutes=-1\naiTool=Local Rules Only (Fast)\n") << mixed
            << QStringList{u"settings/sprintMinutes"_s};
    }

    void handEditedFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(Remembered, expected);
        QFETCH(QStringList, warnedKeys);
        // A null array means no file at all, which is different from an empty file. Only the first
        // row is null.
        if (!contents.isNull())
            writeFile(path(), contents);

        StoreFixture fixture;
        QSettings settings(path(), QSettings::IniFormat);
        StoredSettings stored(settings, fixture.store, fixture.scheduler);
        // Set up just before load(), so the counts below cover what reading the file reports.
        CapturedWarnings warnings;
        stored.load();

        QCOMPARE(Remembered::of(fixture.store), expected);
        // The total together with exactly one match for each key rules out both repeated and
        // unexpected warnings.
        QCOMPARE(warnings.messages().size(), warnedKeys.size());
        for (const QString& key : warnedKeys) {
            // A key is searched for as "settings/vision is ", so the match ends where the key
            // ends. Warnings about the file as a whole have no key and are matched by their text.
            const QString warned = key.startsWith(u"settings/"_s) ? key + u" is "_s : key;
            QVERIFY2(warnings.countContaining(warned) == 1, qPrintable(warnings.messages().join(u'\n')));
        }
        // Reading alone writes nothing back, nor creates a file.
        QVERIFY(!stored.hasPendingWrite());
        QCOMPARE(QFile::exists(path()), !contents.isNull());
    }

    void aBinaryFileIsMovedAsideWithOneWarning()
    {
        QByteArray binary;
        // 7919 is odd, so each run of 256 bytes holds every byte value once: 0, 239, 222 and so
        // on. The 4096 bytes are sixteen such runs, zero bytes and control characters included.
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 7919) % 256);
        writeFile(path(), binary);

        StoreFixture fixture;
        {
            // The inner block ends the life of both objects before the folder is examined, so
            // nothing is still open or waiting when the files are read.
            QSettings settings(path(), QSettings::IniFormat);
            StoredSettings stored(settings, fixture.store, fixture.scheduler);
            CapturedWarnings warnings;
            stored.load();
            QCOMPARE(Remembered::of(fixture.store), defaults());
            QCOMPARE(warnings.messages().size(), 1);
            QVERIFY2(warnings.messages().first().contains(u"is not a settings file"_s),
                     qPrintable(warnings.messages().first()));

            fixture.store.setGoal(u"Fresh start"_s);
            // Moves the fixture's clock on by the full delay, so that the new goal is written.
            fixture.advance(StoredSettings::writeDelay);
        }
        // The damaged file is kept as it was; the new one holds only what Quilby wrote.
        const QStringList aside = QDir(m_dir.path()).entryList({u"quilby.conf.damaged-*"_s});
        // The name is matched by pattern because its ending varies. Exactly one copy may exist,
        // even though the settings were written again after the move.
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), binary);
        QSettings reread(path(), QSettings::IniFormat);
        QCOMPARE(reread.value(u"settings/goal"_s).toString(), u"Fresh start"_s);
    }

    void settingsSurviveARestart()
    {
        // These values differ from the defaults, so one that was never written cannot pass as
        // restored. The identifier is not set anywhere below: the store derives custom.writer from
        // the name Writer.
        Remembered chosen{u"Draft the 発表 slides, then «review»"_s,
                          u"Writer"_s,
                          u"custom.writer"_s,
                          false,
                          TempAppHandoffMode::hide,
                          AIBackend::agyCLI,
                          true,
                          0,
                          {u"example.com"_s}};
        {
            StoreFixture fixture;
            QSettings settings(path(), QSettings::IniFormat);
            // Declared last, so it is destroyed first, while the settings and the store it needs
            // for its final write still exist.
            StoredSettings stored(settings, fixture.store, fixture.scheduler);
            stored.load();
            FocusSessionStore& store = fixture.store;
            store.setGoal(chosen.goal);
            store.selectCustomPrimaryAppName(chosen.appName);
            store.setClaudeCodeEnabled(chosen.companion);
            store.setHandoffMode(chosen.handoff);
            store.setAiBackend(chosen.backend);
            store.setAiVisionEnabled(chosen.vision);
            // Typed into the minutes field: below one minute is the open session.
            store.setTargetDurationMinutes(-3);
            store.setBlockedDomains(chosen.domains);
            // A running session is not a setting.
            store.startSession();
            // Gives the session time to count seconds, so that the zero checked after the restart
            // means something.
            fixture.advance(5s);
        } // quitting writes what is still waiting

        StoreFixture restarted;
        QSettings settings(path(), QSettings::IniFormat);
        StoredSettings stored(settings, restarted.store, restarted.scheduler);
        CapturedWarnings warnings;
        stored.load();
        QCOMPARE(Remembered::of(restarted.store), chosen);
        QVERIFY(warnings.messages().isEmpty());
        QVERIFY(!restarted.store.sessionActive());
        QCOMPARE(restarted.store.secondsElapsed(), qint64(0));
    }

    void typingIsWrittenOnceAMomentLater()
    {
        StoreFixture fixture;
        QSettings settings(path(), QSettings::IniFormat);
        StoredSettings stored(settings, fixture.store, fixture.scheduler);
        stored.load();

        const QString goal = u"Finish chapter 3"_s;
        // Sets "F", "Fi" and so on up to the full goal, as a text field would. The 40 ms step must
        // stay below writeDelay, or the first letters would already reach the disk.
        for (qsizetype typed = 1; typed <= goal.size(); ++typed) {
            fixture.store.setGoal(goal.left(typed));
            fixture.advance(40ms);
        }
        // Sixteen keystrokes in 640 ms: nothing written yet, one write waiting.
        QVERIFY(!QFile::exists(path()));
        QVERIFY(stored.hasPendingWrite());
        fixture.advance(StoredSettings::writeDelay);
        QVERIFY(!stored.hasPendingWrite());
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(u"settings/goal"_s).toString(), goal);

        // Nothing changed, nothing written.
        QVERIFY(QFile::remove(path()));
        // With the file removed, any further write would show by bringing it back. Ten delays are
        // enough for a timer that wrongly repeats to give itself away.
        fixture.advance(10 * StoredSettings::writeDelay);
        QVERIFY(!QFile::exists(path()));
    }

    void aFileThatCannotBeWrittenIsToldOnce_data()
    {
        QTest::addColumn<QString>("where");
        // Root writes through any mode bits, so the folder is made impossible, not forbidden.
        QTest::newRow("folder is a file") << u"not-a-folder/quilby.conf"_s;
        // Here the settings path is itself a directory. In the row above, a plain file stands
        // where the parent folder should be.
        QTest::newRow("file is a folder") << u"a-folder"_s;
    }

    void aFileThatCannotBeWrittenIsToldOnce()
    {
        QFETCH(QString, where);
        // Both obstacles are made for either row, and the row's path decides which one is met.
        writeFile(m_dir.filePath(u"not-a-folder"_s), "x");
        QVERIFY(QDir(m_dir.path()).mkpath(u"a-folder"_s));

        StoreFixture fixture;
        QSettings settings(m_dir.filePath(where), QSettings::IniFormat);
        StoredSettings stored(settings, fixture.store, fixture.scheduler);
        CapturedWarnings warnings;
        stored.load();
        // Loading may already complain once about such a path, depending on the row. The number is
        // kept so that the warnings from writing can be counted apart from it.
        const qsizetype afterLoad = warnings.messages().size();
        QVERIFY(afterLoad <= 1);

        // Each change gets its full delay, so the changes are not gathered into one write. The
        // failure comes up repeatedly but is told once.
        for (int change = 0; change < 3; ++change) {
            fixture.store.setGoal(u"Attempt %1"_s.arg(change));
            fixture.advance(StoredSettings::writeDelay);
        }
        QCOMPARE(warnings.countContaining(u"cannot be written"_s), 1);
        QCOMPARE(warnings.messages().size(), afterLoad + 1);
        // Quilby works on with what is in memory.
        QCOMPARE(fixture.store.goal(), u"Attempt 2"_s);
    }
};

// Starts the tests with a QCoreApplication only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestStoredSettings)
#include "tst_stored_settings.moc"
