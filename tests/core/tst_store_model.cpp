/*
 * Checks the store's starting values, its change signals and the text forms of its enums. The
 * signal test walks the store's meta-object instead of a written list, so a property added later
 * is covered without a new line here. The enum tests treat raw values as a strict format, separate
 * from the labels made for display, and the parsers return an empty optional for text they don't
 * know.
 */
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;

class TestStoreModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStoreDefaults()
    {
        StoreFixture f;
        const FocusSessionStore& store = f.store;
        QCOMPARE(store.islandTitle(), u"Quilby is ready to lock in"_s);
        QCOMPARE(store.islandSubtitle(), u"Click Quilby to start a focus session"_s);
        QCOMPARE(store.eventLog().size(), 1);
        QCOMPARE(store.eventLog().first().tag, u"READY"_s);
        // The first entry reads 00:00 although the target is 25 minutes; entries logged later in
        // standby print the full target.
        QCOMPARE(store.eventLog().first().timestamp, u"00:00"_s);
        QCOMPARE(store.eventLog().first().message, u"Companion initialized. Set your focus goal and lock in."_s);
        QCOMPARE(store.blockedDomains(),
                 (QStringList{u"x.com"_s, u"twitter.com"_s, u"reddit.com"_s, u"instagram.com"_s, u"tiktok.com"_s,
                              u"facebook.com"_s, u"threads.net"_s, u"youtube.com"_s}));
        QCOMPARE(store.targetDurationMinutes(), 25);
        QCOMPARE(store.primaryAppName(), u"Claude"_s);
        QCOMPARE(store.primaryAppBundleID(), u"com.anthropic.claudefordesktop"_s);
        QCOMPARE(store.activeAppName(), u"None"_s);
        QCOMPARE(store.recapDuration(), u"00:00"_s);
        QCOMPARE(store.aiBackend(), AIBackend::claudeCLI);
        QCOMPARE(store.handoffMode(), TempAppHandoffMode::quit);
        QVERIFY(store.claudeCodeEnabled());
        QVERIFY(!store.sessionActive());
        QVERIFY(!store.tempAppName().has_value());
        QCOMPARE(store.faceState(), QuilbyState::idle);
        QVERIFY(!store.isIslandExpanded());
        // Building the store must not touch the platform: no activation, launch or beep.
        QVERIFY(f.platform.calls.isEmpty());
    }

    // Writing the value a property already holds must not wake any observer; writing a
    // new one wakes them once. Checked over every property the store publishes.
    void equalWritesDoNotNotify()
    {
        StoreFixture f;
        const QMetaObject* meta = f.store.metaObject();
        int checked = 0;
        // propertyOffset skips what QObject itself declares, such as objectName, leaving the
        // store's own properties.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            QVERIFY2(property.hasNotifySignal(), property.name());
            QSignalSpy spy(&f.store, property.notifySignal());
            // write returns false for a read-only property, so this also demands that each
            // property be writable.
            QVERIFY(property.write(&f.store, property.read(&f.store)));
            QVERIFY2(spy.isEmpty(), property.name());
            ++checked;
        }
        // Keeps the loop from passing with few or no properties. More may be added freely, as 37
        // is a lower bound.
        QVERIFY(checked >= 37);

        QSignalSpy goalSpy(&f.store, &FocusSessionStore::goalChanged);
        f.store.setGoal(u"Ship the parser"_s);
        f.store.setGoal(u"Ship the parser"_s);
        QCOMPARE(goalSpy.size(), 1);

        QSignalSpy passSpy(&f.store, &FocusSessionStore::tempAppNameChanged);
        f.store.setTempAppName(u"Notes"_s);
        f.store.setTempAppName(u"Notes"_s);
        // Clearing is a change as well: the first Notes counts once, its repeat not at all and
        // nullopt once, which makes 2.
        f.store.setTempAppName(std::nullopt);
        QCOMPARE(passSpy.size(), 2);
    }

    // Raw values match whole and by case: the short label Hide, the lower-case form and the
    // display tag Mad! are refused, although a reader would know what each one means.
    void enumParsing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("parses");
        QTest::newRow("handoff Hide App") << u"handoff"_s << u"Hide App"_s << true;
        QTest::newRow("handoff Quit App") << u"handoff"_s << u"Quit App"_s << true;
        QTest::newRow("handoff short label") << u"handoff"_s << u"Hide"_s << false;
        QTest::newRow("handoff other case") << u"handoff"_s << u"hide app"_s << false;
        QTest::newRow("backend OpenCode CLI") << u"backend"_s << u"OpenCode CLI"_s << true;
        QTest::newRow("backend local rules") << u"backend"_s << u"Local Rules Only (Fast)"_s << true;
        QTest::newRow("backend short name") << u"backend"_s << u"opencode"_s << false;
        QTest::newRow("state mad") << u"state"_s << u"mad"_s << true;
        QTest::newRow("state display tag") << u"state"_s << u"Mad!"_s << false;
        QTest::newRow("empty") << u"backend"_s << QString() << false;
    }

    void enumParsing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, raw);
        QFETCH(bool, parses);
        if (kind == u"handoff") {
            const auto mode = tempAppHandoffModeFromRawValue(raw);
            QCOMPARE(mode.has_value(), parses);
            // A parsed value has to give back the same text, so parsing and rawValue are inverses
            // for the accepted rows.
            if (mode)
                QCOMPARE(rawValue(*mode), raw);
        } else if (kind == u"backend") {
            const auto backend = aiBackendFromRawValue(raw);
            QCOMPARE(backend.has_value(), parses);
            if (backend)
                QCOMPARE(rawValue(*backend), raw);
        } else {
            const auto state = quilbyStateFromRawValue(raw);
            QCOMPARE(state.has_value(), parses);
            if (state)
                QCOMPARE(rawValue(*state), raw);
        }
    }

    void enumTexts()
    {
        QCOMPARE(tempAppHandoffModeFromRawValue(u"Hide App"), TempAppHandoffMode::hide);
        QCOMPARE(shortLabel(TempAppHandoffMode::hide), u"Hide"_s);
        QCOMPARE(shortLabel(TempAppHandoffMode::quit), u"Quit"_s);
        QCOMPARE(aiBackendFromRawValue(u"OpenCode CLI"), AIBackend::opencodeCLI);
        // Matched by position with allAIBackends, so reordering or adding a backend means editing
        // this list too.
        const QStringList shortNames{u"Claude CLI"_s, u"agy"_s, u"opencode"_s, u"Local Rules"_s};
        for (qsizetype i = 0; i < qsizetype(allAIBackends.size()); ++i)
            QCOMPARE(shortName(allAIBackends[size_t(i)]), shortNames[i]);
    }

    // Idle and happy leave the island folded; the other four faces open it.
    void quilbyStateTraits_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("expands");
        QTest::newRow("idle") << u"idle"_s << u"Idle"_s << false;
        QTest::newRow("listening") << u"listening"_s << u"Listening"_s << true;
        QTest::newRow("thinking") << u"thinking"_s << u"Thinking"_s << true;
        QTest::newRow("happy") << u"happy"_s << u"Happy"_s << false;
        QTest::newRow("mad") << u"mad"_s << u"Mad!"_s << true;
        QTest::newRow("speaking") << u"speaking"_s << u"Speaking"_s << true;
    }

    void quilbyStateTraits()
    {
        QFETCH(QString, raw);
        QFETCH(QString, tag);
        QFETCH(bool, expands);
        const auto state = quilbyStateFromRawValue(raw);
        // QVERIFY returns from the test on failure, so the dereferences below are reached only
        // with a value.
        QVERIFY(state);
        QCOMPARE(displayTag(*state), tag);
        QCOMPARE(expandsIsland(*state), expands);
    }
};

// This main creates a QCoreApplication, so the tests need no display. The moc include after it
// supplies the meta-object code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestStoreModel)
#include "tst_store_model.moc"
