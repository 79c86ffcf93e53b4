/*
 * Feeds reply texts to parseVerdictReply() and checks the decision and the feedback it returns.
 * Each row gives the text, the default decision and the two expected results. A line that starts
 * with APPROVE: or DENY: decides; without one, the default stands and the last line that isn't
 * blank becomes the feedback.
 */
#include <QTest>

#include "judge/VerdictReply.h"

using namespace Qt::StringLiterals;

class TestVerdictReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("defaultApproved");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("feedback");

        // Rows with a prefix use the opposite decision as their default, so a parser that missed
        // the prefix would fail them.
        QTest::newRow("approve") << u"APPROVE: Docs support the goal"_s << false << true << u"Docs support the goal"_s;
        QTest::newRow("deny") << u"DENY: Back to the editor"_s << true << false << u"Back to the editor"_s;
        QTest::newRow("lower-case prefix, no space") << u"approve:go ahead"_s << false << true << u"go ahead"_s;
        QTest::newRow("mixed-case prefix, blanks around the note")
            << u"DeNy: \t  stay here \t"_s << true << false << u"stay here"_s;
        QTest::newRow("the note keeps its own case")
            << u"approve: Read The RFC"_s << false << true << u"Read The RFC"_s;
        QTest::newRow("a remark first, then the prefix")
            << u"Let me think about it.\napprove:   Looks useful for the task"_s << false << true
            << u"Looks useful for the task"_s;
        // Later verdict lines are ignored, so this reply denies with "Not now" although an
        // approval follows.
        QTest::newRow("the first matching line decides")
            << u"DENY: Not now\nAPPROVE: Fine"_s << true << false << u"Not now"_s;
        QTest::newRow("the prefix alone") << u"APPROVE:"_s << false << true << QString();
        QTest::newRow("deny alone") << u"  deny:  "_s << true << false << QString();
        // The same text appears twice with opposite defaults, which shows that friendly wording
        // alone doesn't approve anything.
        QTest::newRow("no prefix, app reason default")
            << u"Sure, that seems fine."_s << true << true << u"Sure, that seems fine."_s;
        QTest::newRow("no prefix, browser tab default")
            << u"Sure, that seems fine."_s << false << false << u"Sure, that seems fine."_s;
        QTest::newRow("no prefix: the last line is the feedback")
            << u"first\n\n  second  \n\n"_s << true << true << u"second"_s;
        QTest::newRow("empty reply") << QString() << true << true << QString();
        QTest::newRow("only blank lines") << u"  \n\t\n "_s << false << false << QString();
        // The colon must follow the word directly. This line therefore counts as plain text and
        // comes back whole as the feedback.
        QTest::newRow("a word before the colon is no prefix")
            << u"APPROVED: yes"_s << false << false << u"APPROVED: yes"_s;
        QTest::newRow("a space before the colon is no prefix")
            << u"approve : ok"_s << false << false << u"approve : ok"_s;
        QTest::newRow("the prefix must start the line")
            << u"Verdict: APPROVE: ok"_s << false << false << u"Verdict: APPROVE: ok"_s;
        QTest::newRow("blanks before the prefix") << u"   \tAPPROVE: ok"_s << false << true << u"ok"_s;
        QTest::newRow("carriage returns") << u"\r\nthinking\r\nDENY: drifting\r\n"_s << true << false << u"drifting"_s;
        // U+2028 and U+2029 must end a line as a newline does. Otherwise the prefix wouldn't start
        // a line, and the feedback would run on into "DENY: no".
        QTest::newRow("Unicode line separators")
            << u"thinking\u2028APPROVE: fine\u2029DENY: no"_s << false << true << u"fine"_s;
    }

    void parse()
    {
        QFETCH(QString, reply);
        QFETCH(bool, defaultApproved);
        QFETCH(bool, approved);
        QFETCH(QString, feedback);

        const AIVerdict verdict = parseVerdictReply(reply, defaultApproved);
        QCOMPARE(verdict.approved, approved);
        QCOMPARE(verdict.feedback, feedback);
    }
};

// Parsing text needs no window system, so the test runs with a plain core application.
QTEST_GUILESS_MAIN(TestVerdictReply)
#include "tst_verdict_reply.moc"
