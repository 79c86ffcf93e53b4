/*
 * Drives a FocusSessionStore through the life of a request to open another application: asked,
 * judged, then approved, denied, declined or overtaken by other events. A test plays the desktop
 * by reporting activated and terminated applications, plays the user by submitting or cancelling,
 * and plays the judge by answering recorded requests when it chooses. Results are read from the
 * store's state, its newest-first event log, and the recorded panel and platform calls. Time moves
 * only when a test advances the manual scheduler. The recordings accumulate, so tests clear them
 * just before the step they want to observe.
 */
#include <QSignalSpy>
#include <QTest>

#include "StoreFixture.h"

using namespace Qt::StringLiterals;
using Tone = GuardrailEvent::Tone;

namespace {

const QString writerID = u"org.example.Writer"_s;
const QString browserID = u"org.example.Browser"_s;

// A running session with Writer as the primary application, Writer and Browser running.
struct GuardrailFixture : StoreFixture
{
    // The log is built on the store inherited from StoreFixture, which exists by then because
    // bases are constructed first. The reference below is bound to this member, so it has to stay
    // declared after it.
    PanelCallbackLog panels{store};
    QStringList& panelCalls = panels.calls;

    // Starts the session with the primary application already set, then forgets the panel and
    // platform calls this caused. The event log is kept: its SESSION entry lies beneath whatever a
    // test adds, and some tests count on finding it there.
    GuardrailFixture()
    {
        platform.runningBundleIDs = {writerID, browserID, u"org.gnome.Terminal"_s};
        store.setPrimaryAppName(u"Writer"_s);
        store.setPrimaryAppBundleID(writerID);
        store.setGoal(u"Finish chapter 3"_s);
        store.startSession();
        panelCalls.clear();
        platform.calls.clear();
    }

    // Reports an application as coming to the front. Whether that leads to a question is up to the
    // store; the tests also use this for returning to Writer.
    void askFor(const QString& name, const QString& bundleID) { store.handleAppActivated(name, bundleID); }

    [[nodiscard]] const GuardrailEvent& lastEvent() const { return store.eventLog().first(); }
};

} // namespace

// The class holds no state of its own. Each test builds its fixture as a local, so sessions, logs
// and pending requests can't leak from one test or data row into another.
class TestAppGuardrail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row puts one ground for asking or not asking to the test. The pairs for Konsole and
    // Terminal change nothing but the companion switch, which shows that the switch alone decides
    // there.
    void decisionOrder_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<bool>("companions");
        QTest::addColumn<bool>("asks");

        QTest::newRow("standby") << false << u"Browser"_s << browserID << true << false;
        QTest::newRow("empty identifier") << true << u"Browser"_s << QString() << true << false;
        QTest::newRow("listed system component") << true << u"Finder"_s << u"com.apple.finder"_s << true << false;
        // Counts as a system component because the test body lists this identifier in the fake
        // platform's systemComponents.
        QTest::newRow("desktop's own component") << true << u"Desktop"_s << u"x11.desktop"_s << true << false;
        QTest::newRow("GNOME's file manager") << true << u"Files"_s << u"org.gnome.Nautilus"_s << true << false;
        QTest::newRow("KDE's launcher") << true << u"KRunner"_s << u"org.kde.krunner"_s << true << false;
        QTest::newRow("a password prompt of the system")
            << true << u"Authenticate"_s << u"polkit-gnome-authentication-agent-1"_s << true << false;
        QTest::newRow("Xfce's settings") << true << u"Settings"_s << u"xfce4-settings-manager"_s << true << false;
        QTest::newRow("MATE's file manager") << true << u"Caja"_s << u"caja"_s << true << false;
        QTest::newRow("Konsole, switch on") << true << u"Konsole"_s << u"org.kde.konsole"_s << true << false;
        QTest::newRow("Konsole, switch off") << true << u"Konsole"_s << u"org.kde.konsole"_s << false << true;
        QTest::newRow("Quilby itself") << true << u"Quilby"_s << u"app.quilby.Quilby"_s << true << false;
        // The name doesn't match the primary application but the identifier does. The next row is
        // the reverse: an unknown identifier, with a name equal to Writer once case is ignored.
        // Either match is enough.
        QTest::newRow("primary by identifier") << true << u"Renamed"_s << writerID << true << false;
        QTest::newRow("primary by name in other case") << true << u"wRITER"_s << u"custom.writer"_s << true << false;
        QTest::newRow("companion, switch on") << true << u"Terminal"_s << u"org.gnome.Terminal"_s << true << false;
        QTest::newRow("listed companion, switch on")
            << true << u"Ghostty"_s << u"com.mitchellh.ghostty"_s << true << false;
        QTest::newRow("companion, switch off") << true << u"Terminal"_s << u"org.gnome.Terminal"_s << false << true;
        QTest::newRow("anything else") << true << u"Browser"_s << browserID << true << true;
    }

    void decisionOrder()
    {
        QFETCH(bool, session);
        QFETCH(QString, name);
        QFETCH(QString, bundleID);
        QFETCH(bool, companions);
        QFETCH(bool, asks);

        StoreFixture f;
        f.platform.systemComponents = {u"x11.desktop"_s};
        // The fixture's own store was built before systemComponents was filled. This second one is
        // built afterwards, so it sees the list whether it reads it when constructed or later.
        FocusSessionStore store(f.scheduler, f.platform, std::make_unique<FakeJudge>());
        store.setPrimaryAppName(u"Writer"_s);
        store.setPrimaryAppBundleID(writerID);
        store.setClaudeCodeEnabled(companions);
        if (session)
            store.startSession();
        // Taken after the session may have started, so the entries of the start don't count
        // towards the one entry a question adds.
        const qsizetype logSize = store.eventLog().size();

        store.handleAppActivated(name, bundleID);

        // The active application is recorded in every row, even when the activation is otherwise
        // ignored.
        QCOMPARE(store.activeAppName(), name);
        QCOMPARE(store.activeAppBundleID(), bundleID);
        QCOMPARE(store.isApprovalModalVisible(), asks);
        QCOMPARE(store.pendingAppName().has_value(), asks);
        QCOMPARE(store.eventLog().size(), logSize + (asks ? 1 : 0));
        QCOMPARE(store.sessionActive(), session);
    }

    void requestAsksForAReason()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        QCOMPARE(f.store.pendingAppName(), u"Browser"_s);
        QCOMPARE(f.store.pendingAppBundleID(), browserID);
        QCOMPARE(f.store.islandTitle(), u"Quilby is listening"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Why do you need to open Browser?"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::listening);
        QCOMPARE(f.panelCalls, QStringList{u"approval:true"_s});
        QCOMPARE(f.lastEvent().tag, u"GUARDRAIL"_s);
        QCOMPARE(f.lastEvent().message, u"Quilby listening for reason before opening Browser."_s);
        QCOMPARE(f.lastEvent().tone, Tone::warn);
        QVERIFY(f.platform.calls.isEmpty()); // the requested application stays in front

        // A second unapproved application replaces the pending one.
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        QCOMPARE(f.store.pendingAppName(), u"Chat"_s);
        // Replacing the pending application shows the panel again without closing it first, hence
        // two true calls and no false between them. Both requests keep their log entry.
        QCOMPARE(f.panelCalls, (QStringList{u"approval:true"_s, u"approval:true"_s}));
        QCOMPARE(f.store.eventLog()[0].tag, u"GUARDRAIL"_s);
        QCOMPARE(f.store.eventLog()[1].tag, u"GUARDRAIL"_s);
    }

    // Calling requestAppApproval directly differs from an activation, which is ignored in standby.
    // Here the session is started first and the question follows, as the log order shows: SESSION
    // at index 1, GUARDRAIL at 0. A request alone makes no platform call, so the activation comes
    // from the start.
    void requestOutsideASessionStartsOne()
    {
        StoreFixture f;
        f.platform.runningBundleIDs = {u"com.anthropic.claudefordesktop"_s};
        f.store.requestAppApproval(u"Browser"_s, browserID);
        QVERIFY(f.store.sessionActive());
        QCOMPARE(f.platform.calls, QStringList{u"activate:com.anthropic.claudefordesktop"_s});
        QCOMPARE(f.store.eventLog()[1].tag, u"SESSION"_s);
        QCOMPARE(f.store.eventLog()[0].tag, u"GUARDRAIL"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::listening);
    }

    // A reason of nothing but whitespace counts as none: the panel stays open for another try and
    // the judge is not bothered.
    void blankReasonChangesNothing()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.panelCalls.clear();
        f.store.submitAppApproval(u"  \n\t "_s);
        QVERIFY(f.store.isApprovalModalVisible());
        QVERIFY(f.panelCalls.isEmpty());
        QVERIFY(f.judge->requests.isEmpty());
        QCOMPARE(f.store.faceState(), QuilbyState::listening);
    }

    void submitWithNothingPendingDoesNothing()
    {
        GuardrailFixture f;
        f.store.submitAppApproval(u"docs"_s);
        QVERIFY(f.judge->requests.isEmpty());
        QVERIFY(f.panelCalls.isEmpty());
    }

    void approvalEndToEnd()
    {
        GuardrailFixture f;
        // Chosen before submitting so that the recorded request can show which backend was passed
        // along.
        f.store.setAiBackend(AIBackend::agyCLI);
        f.askFor(u"Browser"_s, browserID);
        f.panelCalls.clear();

        f.store.submitAppApproval(u"  read the API docs \n"_s);
        QVERIFY(!f.store.isApprovalModalVisible());
        QCOMPARE(f.panelCalls, QStringList{u"approval:false"_s});
        QCOMPARE(f.store.islandTitle(), u"Checking reason for Browser..."_s);
        QCOMPARE(f.store.islandSubtitle(), u"read the API docs"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::thinking);
        QCOMPARE(f.judge->requests.size(), 1);
        QCOMPARE(f.judge->requests[0].backend, AIBackend::agyCLI);
        // The judge gets the goal, the application's name and the reason, in that order, with the
        // reason already trimmed of the spaces and the line break typed around it.
        QCOMPARE(f.judge->requests[0].arguments,
                 (QStringList{u"Finish chapter 3"_s, u"Browser"_s, u"read the API docs"_s}));
        // The request has to stay pending until the verdict, because a renewed activation of the
        // same application is recognised by it.
        QCOMPARE(f.store.pendingAppName(), u"Browser"_s); // still set while the judge works

        f.judge->answer(AIVerdict{true, u"Docs help, go"_s});
        QCOMPARE(f.store.tempAppName(), u"Browser"_s);
        QCOMPARE(f.store.tempAppBundleID(), browserID);
        QCOMPARE(f.store.tempReason(), u"read the API docs"_s);
        QVERIFY(!f.store.pendingAppName() && !f.store.pendingAppBundleID());
        QCOMPARE(f.store.islandTitle(), u"Approved: Browser"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Docs help, go"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::happy);
        // Nothing was cleared since the submission, so this is the whole sequence: the question
        // closes when the reason is handed in, and the sticky note appears only with the approval.
        QCOMPARE(f.panelCalls, (QStringList{u"approval:false"_s, u"sticky:true"_s}));
        QCOMPARE(f.lastEvent().tag, u"APPROVED"_s);
        QCOMPARE(f.lastEvent().message, u"Opened Browser with sticky note: \"read the API docs\""_s);
        QCOMPARE(f.platform.calls, QStringList{u"activate:"_s + browserID});

        // The approval message is temporary. Once the scheduler has moved on by 1400 ms, the
        // island shows the lasting text with the sticky note.
        f.advance(std::chrono::milliseconds(1400));
        QCOMPARE(f.store.islandTitle(), u"In Browser (Approved)"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Sticky note: read the API docs"_s);

        // The passed application comes and goes freely now.
        f.askFor(u"Browser"_s, browserID);
        QVERIFY(!f.store.isApprovalModalVisible());
    }

    void approvalWithoutFeedbackShowsTheReason()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        // With no feedback from the judge, the subtitle falls back to the user's own reason.
        f.judge->answer(AIVerdict{true, {}});
        QCOMPARE(f.store.islandSubtitle(), u"docs"_s);
    }

    void denialEndToEnd_data()
    {
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("logged");
        QTest::newRow("with feedback") << u"Stay on the chapter"_s << u"Stay on the chapter"_s
                                       << u"Quilby blocked Browser: Stay on the chapter"_s;
        // The fallback text is for the island only. The log keeps the judge's empty feedback, so
        // its message ends with a colon and a space.
        QTest::newRow("without feedback")
            << QString() << u"Doesn't match your current goal."_s << u"Quilby blocked Browser: "_s;
    }

    // Follows a denial and the return to Writer. A denial ends the request, counts one distraction
    // and brings the primary application forward without granting a pass. The return then calms
    // the face and is logged, but only while the face is still mad.
    void denialEndToEnd()
    {
        QFETCH(QString, feedback);
        QFETCH(QString, subtitle);
        QFETCH(QString, logged);
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"check something"_s);
        f.judge->answer(AIVerdict{false, feedback});

        QVERIFY(!f.store.pendingAppName());
        QVERIFY(!f.store.tempAppName());
        QCOMPARE(f.store.distractionAlerts(), 1);
        QCOMPARE(f.store.islandTitle(), u"Hold up — off-task!"_s);
        QCOMPARE(f.store.islandSubtitle(), subtitle);
        QCOMPARE(f.store.faceState(), QuilbyState::mad);
        QCOMPARE(f.store.islandShakeTrigger(), 1);
        QCOMPARE(f.lastEvent().tag, u"DENIED"_s);
        QCOMPARE(f.lastEvent().message, logged);
        QCOMPARE(f.lastEvent().tone, Tone::alert);
        QCOMPARE(f.platform.calls, QStringList{u"activate:"_s + writerID});
        QVERIFY(!f.panelCalls.contains(u"sticky:true"_s));

        // Back in the primary application while still mad: the face calms down.
        f.askFor(u"Writer"_s, writerID);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Back on Writer"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Finish chapter 3"_s);
        QCOMPARE(f.lastEvent().tag, u"FOCUS"_s);
        QCOMPARE(f.lastEvent().message, u"Returned to primary app Writer."_s);

        // Not mad any more: returning again logs nothing.
        const qsizetype logSize = f.store.eventLog().size();
        f.askFor(u"Writer"_s, writerID);
        QCOMPARE(f.store.eventLog().size(), logSize);
    }

    // A companion calms the face as the primary application does, but it neither rewrites the
    // island nor logs anything. The title is a marker that would show an overwrite.
    void companionCalmsAMadFaceSilently()
    {
        GuardrailFixture f;
        f.store.applyQuilbyState(QuilbyState::mad, false);
        f.store.setIslandTitle(u"alert"_s);
        const qsizetype logSize = f.store.eventLog().size();
        f.askFor(u"Terminal"_s, u"com.apple.Terminal"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"alert"_s);
        QCOMPARE(f.store.eventLog().size(), logSize);
    }

    // Stopping the session doesn't withdraw a reason already with the judge. The approval still
    // grants the pass, shows the sticky note and is logged.
    void lateVerdictAfterTheSessionEndedIsStillApplied()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.store.stopSession();
        f.panelCalls.clear();
        f.judge->answer(AIVerdict{true, u"ok"_s});
        QCOMPARE(f.store.tempAppName(), u"Browser"_s);
        QCOMPARE(f.panelCalls, QStringList{u"sticky:true"_s});
        QCOMPARE(f.store.eventLog().first().tag, u"APPROVED"_s);
    }

    // The verdict must be applied to the application it was asked about, not to whichever is
    // pending when it arrives. Reading the pending name at that moment would give Chat the pass
    // meant for Browser.
    void aVerdictLeavesANewerRequestPending()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.judge->answer(AIVerdict{true, u"ok"_s});
        QCOMPARE(f.store.tempAppName(), u"Browser"_s);
        QCOMPARE(f.store.pendingAppName(), u"Chat"_s);

        // The user can still answer for the newer application.
        f.store.submitAppApproval(u"reply to the editor"_s);
        // Answering takes a request off the fake judge's list, so only Chat's is left, at index 0.
        QCOMPARE(f.judge->requests.size(), 1);
        QCOMPARE(f.judge->requests[0].arguments[1], u"Chat"_s);
    }

    // Activations of the application already pending are absorbed, both while the panel is open
    // and while the reason is judged. Otherwise the focus returning as the panel closes would open
    // the question again.
    void thePendingApplicationComingBackIsTheSameRequest()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.askFor(u"Browser"_s, browserID); // while asking
        f.store.submitAppApproval(u"docs"_s);
        f.askFor(u"Browser"_s, browserID); // while judging: focus returns as the panel closes
        QVERIFY(!f.store.isApprovalModalVisible());
        QCOMPARE(f.panelCalls, (QStringList{u"approval:true"_s, u"approval:false"_s}));

        f.judge->answer(AIVerdict{true, u"ok"_s});
        QCOMPARE(f.store.tempAppName(), u"Browser"_s);
        QVERIFY(!f.store.isApprovalModalVisible());
        // APPROVED is at index 0, so finding SESSION right below this entry proves that three
        // activations logged a single request.
        QCOMPARE(f.store.eventLog()[1].tag, u"GUARDRAIL"_s);
        QCOMPARE(f.store.eventLog()[2].tag, u"SESSION"_s);
    }

    // Escape, "Stay in …" and the close button all decline; a denial sends the user back
    // too. Either way the window manager hands the focus back to the detour as the panel
    // closes: that is the answered request, not a new one.
    void sendingTheUserBackEndsTheRequestForGood_data()
    {
        QTest::addColumn<bool>("declined");
        QTest::newRow("declined") << true;
        QTest::newRow("denied") << false;
    }

    // After a refusal by the user or the judge, the first return of the same application brings
    // the primary forward without a question or a log entry. Without this, closing the panel would
    // itself raise the next request.
    void sendingTheUserBackEndsTheRequestForGood()
    {
        QFETCH(bool, declined);
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        if (declined) {
            f.store.cancelAppApproval();
        } else {
            f.store.submitAppApproval(u"scroll a bit"_s);
            f.judge->answer(AIVerdict{false, u"Back to it"_s});
        }
        // STAYED for the declined row and DENIED for the other. An unchanged tag afterwards shows
        // that the returned focus logged nothing under a different one.
        const QString lastTag = f.lastEvent().tag;
        f.platform.calls.clear();
        f.panelCalls.clear();

        f.askFor(u"Browser"_s, browserID); // the focus handed back as the panel closes
        QVERIFY(f.panelCalls.isEmpty());
        QVERIFY(!f.store.pendingAppName());
        QCOMPARE(f.lastEvent().tag, lastTag);
        QCOMPARE(f.platform.calls, QStringList{u"activate:"_s + writerID}); // the primary comes forward anyway
        f.askFor(u"Writer"_s, writerID);

        // Opened again on purpose, later: asked again.
        f.advance(std::chrono::seconds(2));
        // By now Writer has come forward and two seconds have passed, so the same activation
        // counts as a new wish and is asked about.
        f.askFor(u"Browser"_s, browserID);
        QCOMPARE(f.panelCalls, QStringList{u"approval:true"_s});
        QCOMPARE(f.store.pendingAppName(), u"Browser"_s);
    }

    // Two applications are declined in turn before Browser returns. Its earlier refusal must not
    // keep it from being asked about again, and the panel calls are cleared late so that only this
    // last question is seen.
    void anotherApplicationInBetweenEndsTheGrace()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.cancelAppApproval();
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.store.cancelAppApproval();
        f.advance(std::chrono::seconds(2));
        f.panelCalls.clear();
        f.askFor(u"Browser"_s, browserID); // the user went somewhere else and came back
        QCOMPARE(f.panelCalls, QStringList{u"approval:true"_s});
    }

    // Closing the application withdraws its question, matched by identifier. This is nobody's
    // refusal, so it costs no distraction and activates nothing, unlike a decline or a denial; the
    // log tells it apart from them too.
    void aRequestForAnApplicationThatIsGoneEndsQuietly()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.platform.calls.clear();
        f.panelCalls.clear();

        f.store.handleAppTerminated(u"org.example.Other"_s); // not the one asked about
        QVERIFY(f.store.isApprovalModalVisible());

        f.store.handleAppTerminated(browserID);
        QVERIFY(!f.store.isApprovalModalVisible());
        QVERIFY(!f.store.pendingAppName() && !f.store.pendingAppBundleID());
        QCOMPARE(f.panelCalls, QStringList{u"approval:false"_s});
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Locked in on Writer"_s);
        QCOMPARE(f.lastEvent().tag, u"GUARDRAIL"_s);
        QCOMPARE(f.lastEvent().message, u"Browser closed before a reason was given."_s);
        QCOMPARE(f.store.distractionAlerts(), 0);
        QVERIFY(f.platform.calls.isEmpty());

        // Once its reason is being judged, the verdict decides.
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.store.submitAppApproval(u"reply to the editor"_s);
        f.store.handleAppTerminated(u"org.example.Chat"_s);
        // The reason is already with the judge, so closing Chat leaves the request pending and the
        // face thinking until the verdict comes.
        QCOMPARE(f.store.pendingAppName(), u"Chat"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::thinking);
    }

    void aPendingRequestEndsWithItsSession_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("stop") << u"stop"_s;
        QTest::newRow("reset") << u"reset"_s;
        QTest::newRow("sprint completed") << u"timer"_s;
        QTest::newRow("new start") << u"start"_s;
    }

    // The judge is never answered here, so the request is still open when the session ends. If it
    // survived, the next activation of Browser would pass for the same request and no panel would
    // appear.
    void aPendingRequestEndsWithItsSession()
    {
        QFETCH(QString, ending);
        GuardrailFixture f;
        // One minute is set before the session is started again, so that the timer row can
        // complete the sprint with a single advance of a minute.
        f.store.setTargetDurationMinutes(1);
        f.store.startSession();
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s); // still open while judged
        if (ending == u"stop")
            f.store.stopSession();
        else if (ending == u"reset")
            f.store.resetSession();
        else if (ending == u"timer")
            f.advance(std::chrono::minutes(1));
        // The row for a new start has no branch above: this call, made while a session is running,
        // is itself the ending it tests. For the others it opens the next session.
        f.store.startSession();
        QVERIFY(!f.store.pendingAppName() && !f.store.pendingAppBundleID());
        f.panelCalls.clear();
        f.askFor(u"Browser"_s, browserID);
        QCOMPARE(f.panelCalls, QStringList{u"approval:true"_s});
        QCOMPARE(f.lastEvent().tag, u"GUARDRAIL"_s);
    }

    // A asked and judged, B asked, A asked again; then A's first verdict arrives.
    void aLateVerdictAnswersOnlyItsOwnRequest()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.askFor(u"Browser"_s, browserID);
        QCOMPARE(f.store.pendingAppName(), u"Browser"_s);

        f.judge->answer(AIVerdict{false, u"Not now"_s});
        // The newer request stays open and answerable.
        QVERIFY(f.store.isApprovalModalVisible());
        QCOMPARE(f.store.pendingAppName(), u"Browser"_s);
        f.store.cancelAppApproval();
        QCOMPARE(f.lastEvent().message, u"Declined Browser — stayed focused in Writer."_s);
    }

    // The counterpart of a late denial: once Browser has its pass, a newer question about Browser
    // has no purpose. The panel is therefore closed before the sticky note is shown.
    void aLateApprovalSettlesANewerRequestForTheSameApplication()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.askFor(u"Browser"_s, browserID);
        f.panelCalls.clear();

        f.judge->answer(AIVerdict{true, u"ok"_s});
        QCOMPARE(f.store.tempAppName(), u"Browser"_s);
        QVERIFY(!f.store.isApprovalModalVisible());
        QVERIFY(!f.store.pendingAppName());
        QCOMPARE(f.panelCalls, (QStringList{u"approval:false"_s, u"sticky:true"_s}));
    }

    void verdictsAnsweredOutOfOrder()
    {
        GuardrailFixture f;
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.askFor(u"Chat"_s, u"org.example.Chat"_s);
        f.store.submitAppApproval(u"reply to the editor"_s);
        QCOMPARE(f.judge->requests.size(), 2);

        // Index 1 is Chat's request, the second in the list. The later call without an index takes
        // the first one left, which is Browser's.
        f.judge->answer(AIVerdict{true, u"ok"_s}, 1); // Chat's verdict first
        QCOMPARE(f.store.tempAppName(), u"Chat"_s);
        QVERIFY(!f.store.pendingAppName());
        f.judge->answer(AIVerdict{false, u"no"_s});
        QCOMPARE(f.store.distractionAlerts(), 1);
        QCOMPARE(f.store.tempAppName(), u"Chat"_s); // a denial of another app leaves the pass
        QVERIFY(!f.store.isApprovalModalVisible());
    }

    void verdictForAGoneStoreIsDropped()
    {
        // Scheduler and platform are declared before the store that refers to them, so they are
        // destroyed after it.
        ManualScheduler scheduler;
        FakePlatform platform;
        auto* judge = new FakeJudge;
        auto store = std::make_unique<FocusSessionStore>(scheduler, platform, std::unique_ptr<AIJudge>(judge));
        store->startSession();
        store->requestAppApproval(u"Browser"_s, browserID);
        store->submitAppApproval(u"docs"_s);
        // Copied out because the judge, and its list with it, is destroyed together with the
        // store. The raw judge pointer must not be used after the reset; the copy can still show
        // that its receiver became null.
        const FakeJudge::Request request = judge->requests.first();
        store.reset(); // the judge goes with the store; the guarded receiver is gone
        QVERIFY(!request.receiver);
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("logged");
        QTest::newRow("pending") << true << u"Declined Browser — stayed focused in Writer."_s;
        // With no application to name, the message says "app" instead.
        QTest::newRow("nothing pending") << false << u"Declined app — stayed focused in Writer."_s;
    }

    // Declining does the same work whether or not a request is pending: it closes the panel,
    // resets the face and island, logs, and brings the primary application forward. Only the
    // logged name differs.
    void cancel()
    {
        QFETCH(bool, pending);
        QFETCH(QString, logged);
        GuardrailFixture f;
        if (pending)
            f.askFor(u"Browser"_s, browserID);
        f.panelCalls.clear();
        f.store.cancelAppApproval();
        QVERIFY(!f.store.pendingAppName() && !f.store.pendingAppBundleID());
        QVERIFY(!f.store.isApprovalModalVisible());
        QCOMPARE(f.panelCalls, QStringList{u"approval:false"_s});
        QCOMPARE(f.store.faceState(), QuilbyState::idle);
        QCOMPARE(f.store.islandTitle(), u"Locked in on Writer"_s);
        QCOMPARE(f.lastEvent().tag, u"STAYED"_s);
        QCOMPARE(f.lastEvent().message, logged);
        QCOMPARE(f.lastEvent().tone, Tone::focus);
        QCOMPARE(f.platform.calls, QStringList{u"activate:"_s + writerID});
    }

    void checkOff_data()
    {
        QTest::addColumn<TempAppHandoffMode>("mode");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logged");
        const QString primary = u"activate:"_s + writerID;
        QTest::newRow("quit") << TempAppHandoffMode::quit << true << QStringList{u"quit:"_s + browserID, primary}
                              << u"Quit Browser → Back on Writer"_s
                              << u"Checked off sticky note, quit Browser, returned to Writer."_s;
        QTest::newRow("hide") << TempAppHandoffMode::hide << true << QStringList{u"hide:"_s + browserID, primary}
                              << u"Hid Browser → Back on Writer"_s
                              << u"Checked off sticky note, hid Browser, returned to Writer."_s;
        // An application that has already gone gets no quit call, only the primary is activated.
        // The title and log still speak of quitting, since they follow the chosen mode and not
        // what had to be done.
        QTest::newRow("no longer running")
            << TempAppHandoffMode::quit << false << QStringList{primary} << u"Quit Browser → Back on Writer"_s
            << u"Checked off sticky note, quit Browser, returned to Writer."_s;
    }

    void checkOff()
    {
        QFETCH(TempAppHandoffMode, mode);
        QFETCH(bool, running);
        QFETCH(QStringList, calls);
        QFETCH(QString, title);
        QFETCH(QString, logged);
        GuardrailFixture f;
        f.store.setHandoffMode(mode);
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.judge->answer(AIVerdict{true, {}});
        // Removed only after the pass was granted, as if the user had closed Browser during the
        // detour.
        if (!running)
            f.platform.runningBundleIDs.removeAll(browserID);
        f.platform.calls.clear();
        f.panelCalls.clear();

        f.store.completeTempAppPass();
        QVERIFY(!f.store.tempAppName() && !f.store.tempAppBundleID());
        QVERIFY(f.store.tempReason().isEmpty());
        QCOMPARE(f.panelCalls, QStringList{u"sticky:false"_s});
        QCOMPARE(f.platform.calls, calls);
        QCOMPARE(f.store.islandTitle(), title);
        QCOMPARE(f.store.islandSubtitle(), u"Clean handoff! Resuming focus session."_s);
        QCOMPARE(f.store.faceState(), QuilbyState::happy);
        QCOMPARE(f.lastEvent().tag, u"COMPLETED"_s);
        QCOMPARE(f.lastEvent().message, logged);

        // Nothing left to check off.
        f.platform.calls.clear();
        // With the pass already cleared, a second check-off must not quit anything or activate the
        // primary again.
        f.store.completeTempAppPass();
        QVERIFY(f.platform.calls.isEmpty());
    }

    // Without a pass, a milestone is only celebrated and logged, and no application is touched.
    // With one, the same call completes the pass.
    void milestone()
    {
        GuardrailFixture f;
        f.store.completeMilestone();
        QCOMPARE(f.store.islandTitle(), u"Milestone Completed!"_s);
        QCOMPARE(f.store.islandSubtitle(), u"Great focus streak in Writer"_s);
        QCOMPARE(f.store.faceState(), QuilbyState::happy);
        QCOMPARE(f.lastEvent().tag, u"MILESTONE"_s);
        QCOMPARE(f.lastEvent().message, u"Completed milestone in Writer."_s);
        QVERIFY(f.platform.calls.isEmpty());

        // During a pass it checks the pass off instead.
        f.askFor(u"Browser"_s, browserID);
        f.store.submitAppApproval(u"docs"_s);
        f.judge->answer(AIVerdict{true, {}});
        // The approval has just activated Browser. Clearing that call lets the check below find
        // the quit in first place.
        f.platform.calls.clear();
        f.store.completeMilestone();
        QCOMPARE(f.lastEvent().tag, u"COMPLETED"_s);
        QCOMPARE(f.platform.calls.first(), u"quit:"_s + browserID);
    }
};

// Runs the tests with a core application and no graphical one, so no display is needed. The moc
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestAppGuardrail)
#include "tst_app_guardrail.moc"
