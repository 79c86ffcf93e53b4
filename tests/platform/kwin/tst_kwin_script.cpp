// Quilby's KWin script in a JavaScript engine, against a stand-in workspace with the names
// of Plasma 6 or of Plasma 5: what it reports to Quilby, what it does with Quilby's
// requests, and what it makes of requests and windows it cannot use.

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "platform/linux/kwin/KWinScript.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 quilbyPid = 4242;
const QString quilbyService = u":1.42"_s;

// The workspace and the D-Bus call of a KWin of either generation, in the engine. Windows
// are made with window({...}); every D-Bus call is kept in `calls`, and the callback of the
// waiting call for requests in `waiting`.
const char* const standIn = R"(
var calls = [];
var waiting = [];
function Signal() {
    var handlers = [];
    return {
        connect: function (f) { handlers.push(f); },
        disconnect: function (f) { handlers = handlers.filter(function (h) { return h !== f; }); },
        emit: function () { var a = arguments; handlers.slice().forEach(function (h) { h.apply(null, a); }); },
        count: function () { return handlers.length; }
    };
}
var windows = [];
function window(p) {
    var w = {
        internalId: p.id, caption: p.caption || "", resourceClass: p.resourceClass || "",
        desktopFileName: p.desktopFileName || "", pid: p.pid || 100, normalWindow: p.normal !== false,
        dialog: false, desktopWindow: p.desktop === true, dock: false, notification: false,
        minimized: false, keepAbove: false, onAllDesktops: false, skipTaskbar: false, skipPager: false,
        skipSwitcher: false, closed: false,
        frameGeometry: { x: 10, y: 20, width: p.width || 300, height: p.height || 200 },
        captionChanged: Signal(), minimizedChanged: Signal(),
        closeWindow: function () { this.closed = true; }
    };
    windows.push(w);
    return w;
}
function callDBus() {
    var args = Array.prototype.slice.call(arguments);
    var callback = typeof args[args.length - 1] === "function" ? args.pop() : null;
    calls.push({ service: args[0], path: args[1], iface: args[2], method: args[3], args: args.slice(4) });
    if (args[3] === "Commands") {
        waiting.push(callback);
    }
}
var now = 0;
Date.now = function () { return now; };
var timers = [];
function QTimer() {
    this.interval = 0;
    this.singleShot = false;
    this.timeout = Signal();
    this.running = false;
    this.start = function () { this.running = true; if (timers.indexOf(this) < 0) { timers.push(this); } };
    this.stop = function () { this.running = false; };
}
// Time passes: every running timer fires once, a single-shot one then stops.
function tick(ms) {
    now += ms;
    timers.slice().forEach(function (t) {
        if (t.running) {
            if (t.singleShot) { t.running = false; }
            t.timeout.emit();
        }
    });
}
function answer(text) {
    var callback = waiting.shift();
    callback(text);
}
function callsOf(method) {
    return calls.filter(function (c) { return c.method === method; });
}
function makeWorkspace(generation) {
    var names = generation === 6
        ? { list: "windowList", active: "activeWindow", activated: "windowActivated", added: "windowAdded", removed: "windowRemoved" }
        : { list: "clientList", active: "activeClient", activated: "clientActivated", added: "clientAdded", removed: "clientRemoved" };
    var ws = {};
    if (generation) {
        ws[names.list] = function () { return windows.slice(); };
        // As KWin does: a window made active is announced at once, inside the assignment.
        var active = null;
        Object.defineProperty(ws, names.active, {
            get: function () { return active; },
            set: function (w) { if (w !== active) { active = w; ws[names.activated].emit(w); } }
        });
        ws[names.activated] = Signal();
        ws[names.added] = Signal();
        ws[names.removed] = Signal();
    }
    ws.names = names;
    return ws;
}
)";

} // namespace

class TestKWinScript final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QJSEngine> m_engine;

    QJSValue run(const QString& code)
    {
        const QJSValue result = m_engine->evaluate(code);
        if (result.isError())
            qWarning("%s: %s", qPrintable(code.left(200)), qPrintable(result.toString()));
        return result;
    }

    // A fresh engine with the stand-in for this generation (0: neither) and windows made
    // by setUp, then the script as Quilby writes it.
    bool start(int generation, const QString& setUp = {})
    {
        m_engine = std::make_unique<QJSEngine>();
        if (run(QString::fromUtf8(standIn)).isError() ||
            run(u"var workspace = makeWorkspace(%1);"_s.arg(generation) + setUp).isError())
            return false;
        const std::optional<QByteArray> script = KWinScript::text(quilbyService, quilbyPid);
        return script && !run(QString::fromUtf8(*script)).isError();
    }

    QJsonArray callsOf(const QString& method)
    {
        return QJsonDocument::fromJson(run(u"JSON.stringify(callsOf('%1'))"_s.arg(method)).toString().toUtf8()).array();
    }

    QJsonObject lastArgument(const QString& method)
    {
        const QJsonArray calls = callsOf(method);
        return calls.isEmpty() ? QJsonObject() : calls.last()[u"args"_s][0].toObject();
    }

    bool value(const QString& expression) { return run(expression).toBool(); }

private Q_SLOTS:
    void generation_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("Plasma 6") << 6;
        QTest::newRow("Plasma 5") << 5;
    }

    void helloSaysWhatIsThere_data() { generation_data(); }
    void helloSaysWhatIsThere()
    {
        QFETCH(int, generation);
        QVERIFY(start(generation,
                      u"var a = window({id: '{a}', caption: 'Chapter 1', desktopFileName: 'org.example.Writer',"
                      u" resourceClass: 'writer', pid: 77});"
                      u"var d = window({id: '{d}', desktop: true, normal: false});"
                      u"workspace[workspace.names.active] = a;"_s));

        const QJsonArray hello = callsOf(u"Hello"_s);
        QCOMPARE(hello.size(), 1);
        // To this Quilby alone.
        QCOMPARE(hello[0][u"service"_s].toString(), quilbyService);
        QCOMPARE(hello[0][u"path"_s].toString(), u"/app/quilby/KWinScript"_s);
        QCOMPARE(hello[0][u"iface"_s].toString(), u"app.quilby.KWinScript"_s);
        const QJsonObject snapshot = hello[0][u"args"_s][0].toObject();
        QCOMPARE(snapshot[u"generation"_s].toInt(), generation);
        QCOMPARE(snapshot[u"active"_s].toString(), u"{a}"_s);
        const QJsonArray windows = snapshot[u"windows"_s].toArray();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0][u"caption"_s].toString(), u"Chapter 1"_s);
        QCOMPARE(windows[0][u"desktopFileName"_s].toString(), u"org.example.Writer"_s);
        QCOMPARE(windows[0][u"resourceClass"_s].toString(), u"writer"_s);
        QCOMPARE(windows[0][u"pid"_s].toInt(), 77);
        QCOMPARE(windows[0][u"kind"_s].toString(), u"normal"_s);
        QCOMPARE(windows[1][u"kind"_s].toString(), u"desktop"_s);
        // And it waits for Quilby's requests.
        QCOMPARE(callsOf(u"Commands"_s).size(), 1);
    }

    void eventsAreReported_data() { generation_data(); }
    void eventsAreReported()
    {
        QFETCH(int, generation);
        QVERIFY(start(generation, u"var a = window({id: '{a}', caption: 'A'});"_s));
        run(u"var b = window({id: '{b}', caption: 'Kapitel 2 — 草稿'}); workspace[workspace.names.added].emit(b);"
            u"workspace[workspace.names.activated].emit(b);"_s);
        QCOMPARE(lastArgument(u"WindowAdded"_s)[u"id"_s].toString(), u"{b}"_s);
        QCOMPARE(lastArgument(u"WindowActivated"_s)[u"id"_s].toString(), u"{b}"_s);
        QCOMPARE(lastArgument(u"WindowActivated"_s)[u"caption"_s].toString(), u"Kapitel 2 — 草稿"_s);

        // A new title, cut to a bounded length.
        run(u"b.caption = 'x'.repeat(5000); b.captionChanged.emit();"_s);
        QCOMPARE(lastArgument(u"WindowChanged"_s)[u"caption"_s].toString().size(), 1024);
        // Nothing in front for a moment.
        run(u"workspace[workspace.names.activated].emit(null);"_s);
        QVERIFY(lastArgument(u"WindowActivated"_s).isEmpty());
        QCOMPARE(callsOf(u"WindowActivated"_s).size(), 2);
        run(u"workspace[workspace.names.removed].emit(b);"_s);
        QCOMPARE(callsOf(u"WindowRemoved"_s)[0][u"args"_s][0].toString(), u"{b}"_s);
    }

    void requestsActOnTheNamedWindow_data() { generation_data(); }
    void requestsActOnTheNamedWindow()
    {
        QFETCH(int, generation);
        QVERIFY(start(generation, u"var a = window({id: '{a}'}); var b = window({id: '{b}'});"
                                  u"var c = window({id: '{c}'}); a.minimized = true;"_s));
        run(uR"(answer(JSON.stringify([{op: "activate", id: "{a}"}, {op: "minimize", id: "{b}"},
                                         {op: "close", id: "{c}"}])))"_s);
        QVERIFY(value(u"workspace[workspace.names.active] === a && !a.minimized"_s));
        QVERIFY(value(u"b.minimized && !b.closed"_s));
        QVERIFY(value(u"c.closed && !a.closed"_s));
        // The next wait follows each answer.
        QCOMPARE(callsOf(u"Commands"_s).size(), 2);
        run(uR"(answer(JSON.stringify([{op: "list"}])))"_s);
        QCOMPARE(lastArgument(u"Windows"_s)[u"windows"_s].toArray().size(), 3);
    }

    // Quilby says which window it shows; the script pins the island where Quilby placed it
    // and hands the focus back, and gives a panel that asks for typing the focus.
    void quilbysOwnWindows_data() { generation_data(); }
    void quilbysOwnWindows()
    {
        QFETCH(int, generation);
        QVERIFY(start(generation, u"var user = window({id: '{user}', pid: 100});"_s));
        run(u"workspace[workspace.names.active] = user;"_s);

        // Announced before KWin shows it: claimed when it appears.
        run(uR"(answer(JSON.stringify([{op: "expect", key: "window-1", caption: "Quilby", width: 360, height: 60,
                                         x: 460, y: 8, pin: true, takesFocus: false, focus: false}])))"_s);
        // KWin makes a new window active before it tells of it.
        run(u"var island = window({id: '{island}', caption: 'Quilby', pid: 4242, width: 360, height: 60});"
            u"workspace[workspace.names.active] = island; workspace[workspace.names.added].emit(island);"_s);
        // The focus goes back once KWin is done telling of the activation, not inside it.
        QVERIFY(value(u"workspace[workspace.names.active] === island"_s));
        run(u"tick(0)"_s);
        QVERIFY(value(u"island.keepAbove && island.onAllDesktops && island.skipTaskbar && island.skipPager &&"
                      u"island.skipSwitcher"_s));
        QVERIFY(value(u"island.frameGeometry.x === 460 && island.frameGeometry.y === 8"_s));
        QVERIFY(value(u"workspace[workspace.names.active] === user"_s));
        // Quilby hears of the two activations in the order they happened.
        const QJsonArray activations = callsOf(u"WindowActivated"_s);
        QCOMPARE(activations.at(activations.size() - 2)[u"args"_s][0][u"id"_s].toString(), u"{island}"_s);
        QCOMPARE(activations.last()[u"args"_s][0][u"id"_s].toString(), u"{user}"_s);
        const QJsonArray own = callsOf(u"OwnWindow"_s);
        QCOMPARE(own.size(), 1);
        QCOMPARE(own[0][u"args"_s][0].toString(), u"window-1"_s);
        QCOMPARE(own[0][u"args"_s][1].toString(), u"{island}"_s);

        // Shown before Quilby's word arrives, with the island's title but another size: the
        // size tells them apart, and the panel takes the focus.
        run(u"var panel = window({id: '{panel}', caption: 'Quilby', pid: 4242, width: 420, height: 240});"
            u"workspace[workspace.names.added].emit(panel);"_s);
        run(uR"(answer(JSON.stringify([{op: "expect", key: "window-2", caption: "Quilby", width: 420, height: 240,
                                         pin: false, takesFocus: true, focus: true}])))"_s);
        run(u"tick(0)"_s);
        QVERIFY(value(u"workspace[workspace.names.active] === panel && !panel.keepAbove"_s));
        QCOMPARE(callsOf(u"OwnWindow"_s).last()[u"args"_s][1].toString(), u"{panel}"_s);
        // A window of another program with Quilby's title is not Quilby's.
        run(uR"(var fake = window({id: '{fake}', caption: 'Quilby', pid: 100, width: 360, height: 60});
                workspace[workspace.names.added].emit(fake);
                answer(JSON.stringify([{op: "expect", key: "window-3", caption: "Quilby", width: 360, height: 60,
                                        pin: true}])))"_s);
        QVERIFY(value(u"!fake.keepAbove"_s));

        // A note shown without taking the focus gives back what KWin gave it on showing it,
        // but keeps the focus when the user turns to it later.
        run(uR"(workspace[workspace.names.active] = user;
                answer(JSON.stringify([{op: "expect", key: "window-4", caption: "Quilby", width: 200, height: 150,
                                        pin: true, takesFocus: true, showsQuietly: true}]));
                var note = window({id: '{note}', caption: 'Quilby', pid: 4242, width: 200, height: 150});
                workspace[workspace.names.active] = note; workspace[workspace.names.added].emit(note);
                tick(0);)"_s);
        QVERIFY(value(u"note.keepAbove && workspace[workspace.names.active] === user"_s));
        run(u"workspace[workspace.names.active] = note; tick(0);"_s);
        QVERIFY(value(u"workspace[workspace.names.active] === note"_s));
        // The island never keeps it, even when clicked: it goes back to the user's application.
        run(u"workspace[workspace.names.active] = island; tick(0);"_s);
        QVERIFY(value(u"workspace[workspace.names.active] === user"_s));
    }

    void hostileRequestsAreSkipped_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("not JSON") << u"'{{{'"_s;
        QTest::newRow("not a list") << u"'{\"op\": \"close\", \"id\": \"{a}\"}'"_s;
        QTest::newRow("odd entries") << u"'[null, 5, \"close\", {\"op\": 7}, {\"op\": \"__proto__\"},"
                                        u" {\"op\": \"hasOwnProperty\"}, {\"op\": \"close\"}]'"_s;
        QTest::newRow("window that is gone") << u"'[{\"op\": \"close\", \"id\": \"{gone}\"}]'"_s;
        QTest::newRow("not a string") << u"undefined"_s;
    }

    void hostileRequestsAreSkipped()
    {
        QFETCH(QString, answer);
        QVERIFY(start(6, u"var a = window({id: '{a}'});"_s));
        QVERIFY(!run(u"answer(%1)"_s.arg(answer)).isError());
        QVERIFY(value(u"!a.closed"_s));
        // Still waiting for the next ones, and a good request still works.
        QCOMPARE(callsOf(u"Commands"_s).size(), 2);
        run(uR"(answer('[{"op": "close", "id": "{a}"}]'))"_s);
        QVERIFY(value(u"a.closed"_s));
    }

    // KWin calls back only with answers: a wait that got none (Quilby was busy past KWin's
    // limit) is made anew, once; a Quilby silent for long is gone, and the script goes quiet.
    void aBrokenChainOfWaitsIsMendedAndASilentQuilbyLeft()
    {
        QVERIFY(start(6, u"var a = window({id: '{a}'});"_s));
        QCOMPARE(callsOf(u"Commands"_s).size(), 1);
        run(u"tick(10000)"_s);
        QCOMPARE(callsOf(u"Commands"_s).size(), 1);
        run(u"tick(25000)"_s);
        QCOMPARE(callsOf(u"Commands"_s).size(), 2);
        // The old wait answered late is carried out, and not followed: one chain goes on.
        run(uR"(answer('[{"op": "minimize", "id": "{a}"}]'))"_s);
        QVERIFY(value(u"a.minimized"_s));
        QCOMPARE(callsOf(u"Commands"_s).size(), 2);
        run(u"answer('[]')"_s);
        QCOMPARE(callsOf(u"Commands"_s).size(), 3);

        run(u"tick(30000); tick(30000); tick(30000); tick(30000)"_s);
        QCOMPARE(run(u"workspace.windowActivated.count()"_s).toInt(), 0);
        const qsizetype before = callsOf(u"WindowActivated"_s).size();
        run(u"workspace.windowActivated.emit(a)"_s);
        QCOMPARE(callsOf(u"WindowActivated"_s).size(), before);
    }

    void aKWinWithoutEitherIsReported()
    {
        QVERIFY(start(0));
        QCOMPARE(callsOf(u"Unsupported"_s).size(), 1);
        QVERIFY(callsOf(u"Hello"_s).isEmpty());
        QVERIFY(callsOf(u"Commands"_s).isEmpty());
    }

    // KWin may start the installed copy by itself: without Quilby's line on top it knows
    // no one to call, and does nothing.
    void theInstalledCopyStaysQuiet()
    {
        m_engine = std::make_unique<QJSEngine>();
        run(QString::fromUtf8(standIn));
        run(u"var workspace = makeWorkspace(6); window({id: '{a}'});"_s);
        QFile body(u":/kwin/main.js"_s);
        QVERIFY(body.open(QIODevice::ReadOnly));
        QVERIFY(!run(QString::fromUtf8(body.readAll())).isError());
        QCOMPARE(run(u"calls.length"_s).toInt(), 0);
        QCOMPARE(run(u"workspace.windowActivated.count()"_s).toInt(), 0);
    }

    void onlyAUniqueNameGoesIntoTheScript_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("taken");
        QTest::newRow("unique name") << u":1.42"_s << true;
        QTest::newRow("well-known name") << u"org.example.Other"_s << false;
        QTest::newRow("quote") << u":1.42\"; evil(); \""_s << false;
        QTest::newRow("empty") << u""_s << false;
    }

    void onlyAUniqueNameGoesIntoTheScript()
    {
        QFETCH(QString, service);
        QFETCH(bool, taken);
        QCOMPARE(KWinScript::text(service, quilbyPid).has_value(), taken);
    }
};

QTEST_GUILESS_MAIN(TestKWinScript)
#include "tst_kwin_script.moc"
