/*
 * Feeds hand-made sessions to PlatformChoice::choose and desktopName and compares the backend, the
 * reason, the error or the name that comes back. The display, compositor and bus probes are
 * lambdas in the Session, so the tables need no real desktop. The lambdas also count their calls,
 * which lets the tests fix what is asked on the way as well as what is chosen. Each test slot runs
 * once per row of the _data slot that shares its name, and a row must stream its values in the
 * order and types of the addColumn calls.
 */
#include <QTest>

#include "platform/linux/PlatformChoice.h"

using namespace Qt::StringLiterals;
using PlatformChoice::Backend;

// Both types travel through the tables as columns, which QTest stores and checks by meta type. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(PlatformChoice::Backend)
Q_DECLARE_METATYPE(PlatformChoice::Session::GnomeShell)

namespace {

// Rows with these globals expect wlroots unless the session type or an override says otherwise.
// Both sets share wl_seat, so that name alone cannot decide.
const QSet<QString> wlrootsGlobals{u"wl_seat"_s, u"zwlr_layer_shell_v1"_s, u"zwlr_foreign_toplevel_manager_v1"_s};
// A compositor that answers but offers no window list. No row with this set expects wlroots.
const QSet<QString> plainGlobals{u"wl_seat"_s, u"wl_compositor"_s, u"xdg_wm_base"_s};

} // namespace

class TestPlatformChoice final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesByWhatTheSessionOffers_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("x11Display");
        QTest::addColumn<bool>("x11Answers");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QSet<QString>>("globals");
        // Whether org.kde.KWin answers on the session bus.
        QTest::addColumn<bool>("kwin");
        QTest::addColumn<Backend>("backend");
        // A piece of the reason (for none) or of the error; empty: neither.
        QTest::addColumn<QString>("says");

        // Stands for a compositor that gives no answer, and fills the column where the session has
        // no Wayland display. That differs from plainGlobals, where the compositor does answer.
        const QSet<QString> noGlobals;
        QTest::newRow("x11 session") << u""_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << false
                                     << Backend::x11 << u""_s;
        // The session type need not be x11: a display that answers is enough when no Wayland
        // display is named.
        QTest::newRow("console session with a display")
            << u""_s << u"tty"_s << u":0"_s << true << u""_s << noGlobals << false << Backend::x11 << u""_s;
        // The reason must name the display that was tried, so the user can see which one failed.
        QTest::newRow("x11 display that does not answer")
            << u""_s << u"x11"_s << u":42"_s << false << u""_s << noGlobals << false << Backend::none << u":42"_s;
        QTest::newRow("no display at all")
            << u""_s << u""_s << u""_s << false << u""_s << noGlobals << false << Backend::none << u"cannot see"_s;
        // The X display answers here as well, as Xwayland does, and must still lose to the
        // compositor's own window list.
        QTest::newRow("sway") << u""_s << u"wayland"_s << u":1"_s << true << u"wayland-1"_s << wlrootsGlobals << false
                              << Backend::wlroots << u""_s;
        QTest::newRow("wayland display without a session type") << u""_s << u""_s << u""_s << false << u"wayland-1"_s
                                                                << wlrootsGlobals << false << Backend::wlroots << u""_s;
        // Xwayland would show only the X11 windows, so an answering X display is no fallback in a
        // Wayland session. The desktop name in the reason comes from the fixed currentDesktop that
        // the test sets.
        QTest::newRow("compositor without a window list: not Xwayland, but none")
            << u""_s << u"wayland"_s << u":1"_s << true << u"wayland-0"_s << plainGlobals << false << Backend::none
            << u"GNOME (Wayland)"_s;
        QTest::newRow("compositor that does not answer") << u""_s << u"wayland"_s << u""_s << false << u"wayland-9"_s
                                                         << noGlobals << false << Backend::none << u"cannot see"_s;
        // Both sides would work here, so the session type settles it.
        QTest::newRow("x11 session type wins over a nested compositor")
            << u""_s << u"x11"_s << u":0"_s << true << u"wayland-1"_s << wlrootsGlobals << false << Backend::x11
            << u""_s;
        QTest::newRow("forced x11 on wayland") << u"x11"_s << u"wayland"_s << u":1"_s << true << u"wayland-1"_s
                                               << wlrootsGlobals << false << Backend::x11 << u""_s;
        // An override picks what to try, not the result: without the needed global the outcome is
        // none with a reason, and no other backend steps in.
        QTest::newRow("forced wlroots without the global")
            << u"wlroots"_s << u"wayland"_s << u""_s << false << u"wayland-0"_s << plainGlobals << false
            << Backend::none << u"cannot see"_s;
        // The reverse of the nested compositor row: the same session, but the override beats the
        // session type.
        QTest::newRow("forced wlroots in an x11 session with a compositor")
            << u"wlroots"_s << u"x11"_s << u":0"_s << true << u"wayland-1"_s << wlrootsGlobals << false
            << Backend::wlroots << u""_s;
        // The missing window list is what sends the choice on to the session bus, where KWin
        // answers.
        QTest::newRow("KDE Plasma") << u""_s << u"wayland"_s << u":1"_s << true << u"wayland-0"_s << plainGlobals
                                    << true << Backend::kwin << u""_s;
        // KWin would answer, but the window list already settles it. The test also requires that
        // the bus is not asked in this row.
        QTest::newRow("wlroots compositor with a KWin on the bus")
            << u""_s << u"wayland"_s << u""_s << false << u"wayland-1"_s << wlrootsGlobals << true << Backend::wlroots
            << u""_s;
        // KWin's answer on the bus is enough even when the compositor itself stays silent.
        QTest::newRow("compositor that does not answer, KWin on the bus")
            << u""_s << u"wayland"_s << u""_s << false << u"wayland-9"_s << noGlobals << true << Backend::kwin << u""_s;
        // The globals would do for wlroots, yet a forced kwin that fails must not turn into
        // another backend.
        QTest::newRow("forced kwin without KWin") << u"kwin"_s << u"wayland"_s << u""_s << false << u"wayland-1"_s
                                                  << wlrootsGlobals << false << Backend::none << u"cannot see"_s;
        // Differs from the next row only in the override: forced, KWin is used in an X11 session;
        // left to itself, the same session gives x11.
        QTest::newRow("forced kwin in an x11 session")
            << u"kwin"_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << true << Backend::kwin << u""_s;
        QTest::newRow("KWin on X11 is the X11 desktop")
            << u""_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << true << Backend::x11 << u""_s;
        // null is a known override, so it yields a reason that names the variable and not an
        // error.
        QTest::newRow("forced null") << u"null"_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << false
                                     << Backend::none << u"QUILBY_PLATFORM=null"_s;
        QTest::newRow("unknown override") << u"mir"_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << false
                                          << Backend::none << u"QUILBY_PLATFORM=mir is not"_s;
        // Overrides are matched with case, so X11 is refused and the error lists the accepted
        // spellings.
        QTest::newRow("override in capitals is unknown too")
            << u"X11"_s << u"x11"_s << u":0"_s << true << u""_s << noGlobals << false << Backend::none << u"use x11"_s;
    }

    void choosesByWhatTheSessionOffers()
    {
        QFETCH(QString, forced);
        QFETCH(QString, sessionType);
        QFETCH(QString, x11Display);
        QFETCH(bool, x11Answers);
        QFETCH(QString, waylandDisplay);
        QFETCH(QSet<QString>, globals);
        QFETCH(bool, kwin);
        QFETCH(Backend, backend);
        QFETCH(QString, says);

        PlatformChoice::Session session;
        session.forced = forced;
        session.sessionType = sessionType;
        // Fixed for all rows, which is why the row without a window list can expect "GNOME
        // (Wayland)" in its reason.
        session.currentDesktop = u"GNOME"_s;
        session.x11Display = x11Display;
        session.waylandDisplay = waylandDisplay;
        // The counters and the fetched values are captured by reference, so they must outlive the
        // call to choose.
        int x11Asked = 0;
        int waylandAsked = 0;
        session.x11Answers = [&] {
            ++x11Asked;
            return x11Answers;
        };
        session.waylandGlobals = [&] {
            ++waylandAsked;
            return globals;
        };
        int kwinAsked = 0;
        session.kwinAnswers = [&] {
            ++kwinAsked;
            return kwin;
        };

        const PlatformChoice::Outcome outcome = PlatformChoice::choose(session);
        QCOMPARE(outcome.backend, backend);
        // Only a value outside this list is an error; in the table above those are mir and X11. A
        // new backend name has to be added here too, or its forced rows would be expected to fail.
        const bool isError =
            !QStringList{u""_s, u"x11"_s, u"wlroots"_s, u"kwin"_s, u"gnome"_s, u"null"_s}.contains(forced);
        QCOMPARE(outcome.error.isEmpty(), !isError);
        // The column says is looked for in the error for an unknown override and in the reason for
        // none. A chosen backend must leave the reason empty.
        if (isError)
            QVERIFY2(outcome.error.contains(says), qPrintable(outcome.error));
        else if (backend == Backend::none)
            QVERIFY2(outcome.reason.contains(says), qPrintable(outcome.reason));
        else
            QVERIFY(outcome.reason.isEmpty());
        // Each display is asked at most once, and only those the choice is about: the session
        // bus only when the compositor shows no window list.
        QVERIFY(x11Asked <= 1 && waylandAsked <= 1 && kwinAsked <= 1);
        // The X display and the compositor are never both asked. In the sway row both are named
        // and both would answer, so asking the compositor must leave x11Asked at 0.
        QVERIFY(x11Asked + waylandAsked <= 1);
        if (backend == Backend::wlroots || backend == Backend::x11)
            QCOMPARE(kwinAsked, 0);
    }

    // In a Wayland session without the wlroots list, GNOME Shell is asked about Quilby's
    // extension; what is missing is said with what to do about it.
    void gnomeIsChosenWhereItsExtensionAnswers_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QSet<QString>>("globals");
        QTest::addColumn<PlatformChoice::Session::GnomeShell>("shell");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("shellAsked");

        using Shell = PlatformChoice::Session::GnomeShell;
        // Going by the rows, the flags mean in order: GNOME Shell is there, the extension answers,
        // it is installed, it is turned on. So {true, false, true, false} is installed but turned
        // off.
        const Shell answering{true, true, true, true};
        QTest::newRow("extension answers")
            << u""_s << u"wayland"_s << plainGlobals << answering << Backend::gnome << u""_s << true;
        QTest::newRow("extension missing")
            << u""_s << u"wayland"_s << plainGlobals << Shell{true, false, false, false} << Backend::none
            << u"Install it with \"quilby --install-gnome-extension\", then log out and back in"_s << true;
        QTest::newRow("installed, turned off")
            << u""_s << u"wayland"_s << plainGlobals << Shell{true, false, true, false} << Backend::none
            << u"installed but turned off"_s << true;
        // Differs from the row above only in the last flag, and the advice changes with it:
        // turning the extension on is no longer what is missing.
        QTest::newRow("installed, on, not loaded yet")
            << u""_s << u"wayland"_s << plainGlobals << Shell{true, false, true, true} << Backend::none
            << u"log out and back in"_s << true;
        QTest::newRow("another compositor") << u""_s << u"wayland"_s << plainGlobals << Shell{} << Backend::none
                                            << u"cannot see which app is in front on GNOME (Wayland)"_s << true;
        // The shell would answer, but the window list comes first, so the shell must not be asked
        // at all.
        QTest::newRow("wlroots first") << u""_s << u"wayland"_s << wlrootsGlobals << answering << Backend::wlroots
                                       << u""_s << false;
        QTest::newRow("x11 session") << u""_s << u"x11"_s << plainGlobals << answering << Backend::x11 << u""_s
                                     << false;
        // The override makes the choice ask the shell even though the session type is x11.
        QTest::newRow("forced, answering")
            << u"gnome"_s << u"x11"_s << plainGlobals << answering << Backend::gnome << u""_s << true;
        QTest::newRow("forced, no shell")
            << u"gnome"_s << u"wayland"_s << wlrootsGlobals << Shell{} << Backend::none << u"cannot see"_s << true;
    }

    void gnomeIsChosenWhereItsExtensionAnswers()
    {
        QFETCH(QString, forced);
        QFETCH(QString, sessionType);
        QFETCH(QSet<QString>, globals);
        QFETCH(PlatformChoice::Session::GnomeShell, shell);
        QFETCH(Backend, backend);
        QFETCH(QString, says);
        QFETCH(bool, shellAsked);

        PlatformChoice::Session session;
        session.forced = forced;
        session.sessionType = sessionType;
        session.currentDesktop = u"GNOME"_s;
        // An X display that answers is present in each row, so the rows expecting none also show
        // that it is not used as a fallback.
        session.x11Display = u":0"_s;
        session.waylandDisplay = u"wayland-0"_s;
        session.x11Answers = [] { return true; };
        session.waylandGlobals = [&globals] { return globals; };
        int asked = 0;
        session.gnomeShell = [&] {
            ++asked;
            return shell;
        };
        const PlatformChoice::Outcome outcome = PlatformChoice::choose(session);
        QCOMPARE(outcome.backend, backend);
        QVERIFY(outcome.error.isEmpty());
        // An empty text is contained in any reason, so this line proves nothing for a chosen
        // backend. The next one does: the reason is empty exactly when a backend was found.
        QVERIFY2(outcome.reason.contains(says), qPrintable(outcome.reason));
        QCOMPARE(outcome.reason.isEmpty(), backend != Backend::none);
        QCOMPARE(asked, shellAsked ? 1 : 0);
    }

    void namesTheDesktop_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("name");
        QTest::newRow("wayland") << u"GNOME"_s << u"wayland-0"_s << u"GNOME (Wayland)"_s;
        // The desktop variable may hold a list separated by colons; only the part before the first
        // colon is used, so ubuntu:GNOME becomes ubuntu.
        QTest::newRow("first of a list") << u"ubuntu:GNOME"_s << u"wayland-0"_s << u"ubuntu (Wayland)"_s;
        QTest::newRow("x11") << u"XFCE"_s << u""_s << u"XFCE"_s;
        QTest::newRow("unnamed wayland") << u""_s << u"wayland-0"_s << u"this Wayland desktop"_s;
        QTest::newRow("unnamed") << u""_s << u""_s << u"this desktop"_s;
        // 500 characters come back as the first 40, with no mark where the name was cut.
        QTest::newRow("overlong name is cut") << QString(500, u'K') << u""_s << QString(40, u'K');
    }

    void namesTheDesktop()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, name);
        // No session type is set, so the "(Wayland)" ending can only come from the Wayland display
        // name.
        PlatformChoice::Session session;
        session.currentDesktop = currentDesktop;
        session.waylandDisplay = waylandDisplay;
        QCOMPARE(PlatformChoice::desktopName(session), name);
    }
};

// Starts a QCoreApplication without a GUI, so the tests run with no display. The moc include that
// follows is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
