/*
 * Opens the recap after a sprint on virtual time and checks what it shows while the summary is
 * being written, once the judge has answered, and as it closes. The fixture runs the sprint to its
 * end and leaves the judge's answer outstanding, so a test begins in the progress state and
 * decides itself when the summary arrives. Figures and texts flow from the store to the view,
 * while clicks and Escape flow back to the store. The closing tests record the store's panel
 * callbacks to check their order as well as the final state.
 */
#include <QScreen>
#include <QTest>

#include "DialogFixture.h"
#include "ui/dialogs/MascotBadge.h"
#include "ui/dialogs/SessionRecapPanelController.h"
#include "ui/dialogs/SessionRecapView.h"
#include "ui/kit/FigureTile.h"
#include "ui/kit/FloatingPanel.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The controller is a member, so it exists before the constructor body starts the sprint and sees
// the session from its beginning.
struct Recap : DialogFixture
{
    // A 25-minute sprint that ran to its end: the recap opens and its summary is being written.
    explicit Recap(const QString& goal = u"Ship the onboarding flow"_s)
    {
        store.setGoal(goal);
        store.startSession();
        // Twenty-five minutes of virtual time end the sprint by itself; no test calls stopSession.
        advance(25min);
        controller.setVisible(true);
    }

    [[nodiscard]] SessionRecapView& view() const { return controller.view(); }

    SessionRecapPanelController controller{store, clock, &desktop};
};

} // namespace

class TestRecapPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sitsCentredBelowTheTop()
    {
        Recap recap;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        FloatingPanel& panel = recap.controller.panel();
        QCOMPARE(panel.pos(),
                 QPoint(available.left() + (available.width() - panel.width()) / 2, available.top() + 110));
        QCOMPARE(panel.width(), SessionRecapView::viewWidth);
    }

    void showsProgressWhileWritingThenTheSummary_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QString>("progress");
        QTest::newRow("local rules") << AIBackend::localRulesOnly << u"Summarizing your sprint with Local Rules..."_s;
        QTest::newRow("opencode") << AIBackend::opencodeCLI << u"Summarizing your sprint with opencode..."_s;
    }

    void showsProgressWhileWritingThenTheSummary()
    {
        QFETCH(AIBackend, backend);
        Recap recap;
        // The summary is already under way when the backend changes, so the progress text and the
        // tile must follow the store's current value.
        recap.store.setAiBackend(backend);
        QVERIFY(recap.store.isGeneratingRecap());
        QVERIFY(recap.view().showsProgress());
        QTEST(recap.view().progressText(), "progress");
        QCOMPARE(recap.view().badge().mascot().state(), QuilbyState::thinking);
        QCOMPARE(recap.view().evaluatorTile().value(), shortName(backend));

        // The fake judge answers only when told to, which is what holds the progress state still
        // for the checks above.
        recap.judge->answer(u"Solid sprint. Next: wire the welcome screen."_s);
        QVERIFY(!recap.view().showsProgress());
        QCOMPARE(recap.view().summaryLabel().text(), u"Solid sprint. Next: wire the welcome screen."_s);
        // isVisible() is true only if every parent is visible too, so this relies on the fixture
        // having shown the panel.
        QVERIFY(recap.view().summaryLabel().isVisible());
        QCOMPARE(recap.view().badge().mascot().state(), QuilbyState::happy);
    }

    void showsTheFiguresAsTheStoreHasThem()
    {
        Recap recap;
        QCOMPARE(recap.view().timeTile().value(), u"25:00"_s);
        QCOMPARE(recap.view().alertsTile().value(), u"0"_s);
        // The alerts change while the recap is open, and the tile must not keep the figure it
        // opened with.
        recap.store.setRecapAlerts(12);
        QCOMPARE(recap.view().alertsTile().value(), u"12"_s);
    }

    void cutsALongGoalAfterTwoLines()
    {
        Recap recap(u"Refactor the authentication routes, migrate the session store to the new cache layer, "
                    "write the missing integration tests and update the deployment notes for the beta"_s);
        // Where lines break depends on the label's final width, so the layout must settle before
        // they are counted.
        DialogFixture::settle();
        const QStringList lines = recap.view().goalLabel().shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(u'…'));
    }

    void aVeryLongSummaryScrollsInsideItsBox()
    {
        Recap recap;
        // Measured while progress is still showing, so the limit below bounds how much the summary
        // may add to the panel.
        const int before = recap.controller.panel().height();
        // The sentence has 34 characters, so 200 copies make 6800, far more than the box is meant
        // to show at once.
        recap.judge->answer(QString(u"A long summary line that goes on. "_s).repeated(200));
        DialogFixture::settle();
        QVERIFY(recap.controller.panel().height() <= before + SessionRecapView::tallestSummary + 30);
    }

    void closingOnlyCloses_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Done") << u"done"_s;
        QTest::newRow("close button") << u"close"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }

    void closingOnlyCloses()
    {
        QFETCH(QString, way);
        Recap recap;
        // The log is attached after the fixture opened the recap, so it holds only what closing
        // causes.
        PanelCallbackLog panels(recap.store);
        if (way == u"escape")
            QTest::keyClick(&recap.view(), Qt::Key_Escape);
        else
            QTest::mouseClick(way == u"done" ? &recap.view().doneButton() : &recap.view().closeButton(),
                              Qt::LeftButton);
        // The whole list is compared: closing must report once and touch no other panel.
        QCOMPARE(panels.calls, QStringList{u"recap:false"_s});
        QVERIFY(!recap.store.isRecapVisible());
        QVERIFY(!recap.store.sessionActive());
    }

    void startAnotherSprintClosesTheRecapBeforeStarting()
    {
        Recap recap;
        PanelCallbackLog panels(recap.store);
        QTest::mouseClick(&recap.view().startAnotherButton(), Qt::LeftButton);
        // Guards the call to first() below, which must not be made on an empty list.
        QVERIFY(!panels.calls.isEmpty());
        QCOMPARE(panels.calls.first(), u"recap:false"_s);
        QVERIFY(panels.calls.size() > 1); // starting the session follows and hides the other panels
        QVERIFY(!recap.store.isRecapVisible());
        QVERIFY(recap.store.sessionActive());
        // The new sprint keeps the goal of the one just finished; the user is not asked for it
        // again.
        QCOMPARE(recap.store.goal(), u"Ship the onboarding flow"_s);
    }
};

QTEST_MAIN(TestRecapPanel)
#include "tst_recap_panel.moc"
