// Quilby's window bridge for KWin, one body for Plasma 6 and Plasma 5.27.
//
// KWin shows other applications' windows to its scripts alone, and a script can call D-Bus
// but cannot serve it. So Quilby serves and this script calls: it tells Quilby which window
// is in front and what the windows are, and it carries out what Quilby asks for, which
// Quilby hands over as the answer to a call that it holds open until it has something to
// ask. Everything goes to the one D-Bus connection that wrote and loaded this script,
// named on the line Quilby writes above this body; window titles go nowhere else.
(function (quilby) {
    "use strict";

    if (typeof quilby !== "object" || quilby === null || typeof quilby.service !== "string") {
        // Started by KWin from the installed copy: only a running Quilby knows where to call.
        return;
    }

    var PATH = "/app/quilby/KWinScript";
    var INTERFACE = "app.quilby.KWinScript";
    var MAX_TEXT = 1024;
    var MAX_WINDOWS = 500;
    // Quilby answers the open call within 20 seconds, before KWin would give up on it. A call
    // that got no answer (Quilby was busy past KWin's 25 seconds) ends the chain of waits, as
    // KWin calls back only with answers: a wait older than this is made anew.
    var STALE_MS = 30000;
    // Silence for longer means Quilby is gone without unloading this script (it crashed),
    // and the script stops working for nobody.
    var SILENCE_MS = 90000;

    // Plasma 6 renamed clients to windows; the rest of the script uses these names.
    var api = null;
    if (typeof workspace.windowList === "function" && workspace.windowActivated) {
        api = { generation: 6, activated: "windowActivated", added: "windowAdded", removed: "windowRemoved",
                list: "windowList", active: "activeWindow" };
    } else if (typeof workspace.clientList === "function" && workspace.clientActivated) {
        api = { generation: 5, activated: "clientActivated", added: "clientAdded", removed: "clientRemoved",
                list: "clientList", active: "activeClient" };
    }

    var stopped = false;

    // What the script does to the focus in answer to KWin's own signals waits until KWin is
    // done with the change it is telling of: activating a window from inside KWin's news of
    // an activation, or of a window going, is not safe.
    var pending = [];
    var laterTimer = null;
    if (typeof QTimer === "function") {
        laterTimer = new QTimer();
        laterTimer.singleShot = true;
        laterTimer.interval = 0;
        laterTimer.timeout.connect(function () {
            var due = pending;
            pending = [];
            for (var i = 0; i < due.length; ++i) {
                try {
                    due[i]();
                } catch (error) {
                    // A window that went away in between.
                }
            }
        });
    }

    function later(action) {
        if (laterTimer === null) {
            action();
            return;
        }
        pending.push(action);
        laterTimer.start();
    }

    function call(method, args, callback) {
        if (stopped) {
            return;
        }
        var all = [quilby.service, PATH, INTERFACE, method].concat(args);
        if (callback) {
            all.push(callback);
        }
        callDBus.apply(null, all);
    }

    if (api === null) {
        call("Unsupported", ["KWin's scripts see neither windowActivated nor clientActivated here"]);
        return;
    }

    function text(value) {
        if (value === undefined || value === null) {
            return "";
        }
        var result = String(value);
        return result.length > MAX_TEXT ? result.substring(0, MAX_TEXT) : result;
    }

    function idOf(window) {
        return text(window.internalId);
    }

    function kindOf(window) {
        if (window.desktopWindow) {
            return "desktop";
        }
        if (window.dock) {
            return "dock";
        }
        if (window.notification || window.criticalNotification || window.onScreenDisplay) {
            return "notification";
        }
        if (window.normalWindow || window.dialog) {
            return "normal";
        }
        return "other";
    }

    function describe(window) {
        var frame = window.frameGeometry;
        return {
            id: idOf(window),
            caption: text(window.caption),
            resourceClass: text(window.resourceClass),
            desktopFileName: text(window.desktopFileName),
            pid: Number(window.pid) || 0,
            kind: kindOf(window),
            minimized: window.minimized === true,
            width: frame ? Math.round(frame.width) : 0,
            height: frame ? Math.round(frame.height) : 0
        };
    }

    function windows() {
        var list = workspace[api.list]() || [];
        var result = [];
        for (var i = 0; i < list.length && result.length < MAX_WINDOWS; ++i) {
            if (list[i]) {
                result.push(list[i]);
            }
        }
        return result;
    }

    function find(id) {
        if (!id) {
            return null;
        }
        var list = windows();
        for (var i = 0; i < list.length; ++i) {
            if (idOf(list[i]) === id) {
                return list[i];
            }
        }
        return null;
    }

    function activate(window) {
        if (window.minimized) {
            window.minimized = false;
        }
        workspace[api.active] = window;
    }

    // What Quilby hears of each window after it first appears.
    var followed = {};

    function follow(window) {
        var id = idOf(window);
        if (followed[id]) {
            return;
        }
        followed[id] = true;
        var changed = function () {
            if (!stopped) {
                call("WindowChanged", [describe(window)]);
            }
        };
        var signals = ["captionChanged", "minimizedChanged", "desktopFileNameChanged", "windowClassChanged"];
        for (var i = 0; i < signals.length; ++i) {
            if (window[signals[i]] && typeof window[signals[i]].connect === "function") {
                window[signals[i]].connect(changed);
            }
        }
    }

    // Quilby's own windows. Quilby says which window it is about to show (by its title and
    // size, under a key of its own) and how to treat it; the window of Quilby's process that
    // appears with that title is it.
    var expected = [];
    // The last window in front that is not Quilby's: a window that must not keep the focus
    // gives it back there.
    var lastOtherID = "";

    function isOwn(window) {
        return Number(window.pid) === quilby.pid;
    }

    function expectationByKey(key) {
        for (var i = 0; i < expected.length; ++i) {
            if (expected[i].key === key) {
                return expected[i];
            }
        }
        return null;
    }

    function expectationOf(window) {
        var id = idOf(window);
        for (var i = 0; i < expected.length; ++i) {
            if (expected[i].windowID === id) {
                return expected[i];
            }
        }
        return null;
    }

    function place(entry, window) {
        if (typeof entry.x !== "number" || typeof entry.y !== "number") {
            return;
        }
        var frame = window.frameGeometry;
        if (!frame || (frame.x === entry.x && frame.y === entry.y)) {
            return;
        }
        frame.x = entry.x;
        frame.y = entry.y;
        window.frameGeometry = frame;
    }

    function giveFocusBack() {
        later(function () {
            var other = find(lastOtherID);
            if (other && !other.minimized) {
                workspace[api.active] = other;
            }
        });
    }

    // Qt may add the application's name after a dash, and KWin tells windows with one title
    // apart by a suffix of its own: " <2>" (and a left-to-right mark).
    function captionIs(caption, title) {
        return caption === title ||
            (caption.indexOf(title) === 0 &&
             /^( \u2014 .*)?( <[0-9]+>\u200e?)?$/.test(caption.substring(title.length)));
    }

    function claim(window) {
        if (!isOwn(window) || expectationOf(window)) {
            return;
        }
        var caption = text(window.caption);
        var frame = window.frameGeometry;
        var chosen = null;
        for (var i = 0; i < expected.length; ++i) {
            var entry = expected[i];
            if (entry.windowID || !captionIs(caption, entry.caption)) {
                continue;
            }
            if (!chosen) {
                chosen = entry;
            }
            // Two windows with one title: the size tells them apart.
            if (frame && Math.round(frame.width) === entry.width && Math.round(frame.height) === entry.height) {
                chosen = entry;
                break;
            }
        }
        if (!chosen) {
            return;
        }
        chosen.windowID = idOf(window);
        if (chosen.pin) {
            window.keepAbove = true;
            window.onAllDesktops = true;
            window.skipTaskbar = true;
            window.skipPager = true;
            window.skipSwitcher = true;
        }
        place(chosen, window);
        call("OwnWindow", [chosen.key, chosen.windowID]);
        if (chosen.focus) {
            chosen.focus = false;
            var id = chosen.windowID;
            later(function () {
                var shown = find(id);
                if (shown) {
                    activate(shown);
                }
            });
        } else if ((!chosen.takesFocus || chosen.showsQuietly) && workspace[api.active] &&
                   idOf(workspace[api.active]) === chosen.windowID) {
            // KWin gave the focus to a window that is shown without taking it.
            giveFocusBack();
        }
    }

    function claimUnclaimed() {
        var list = windows();
        for (var i = 0; i < list.length; ++i) {
            claim(list[i]);
        }
    }

    function snapshot() {
        var list = windows();
        var described = [];
        for (var i = 0; i < list.length; ++i) {
            follow(list[i]);
            described.push(describe(list[i]));
        }
        var active = workspace[api.active];
        return { generation: api.generation, windows: described, active: active ? idOf(active) : "" };
    }

    var commands = {
        list: function () {
            call("Windows", [snapshot()]);
        },
        activate: function (command) {
            var window = find(command.id);
            if (window) {
                activate(window);
            }
        },
        minimize: function (command) {
            var window = find(command.id);
            if (window) {
                window.minimized = true;
            }
        },
        close: function (command) {
            var window = find(command.id);
            if (window) {
                window.closeWindow();
            }
        },
        expect: function (command) {
            commands.forget(command);
            expected.push({
                key: text(command.key),
                caption: text(command.caption),
                width: Number(command.width) || 0,
                height: Number(command.height) || 0,
                x: typeof command.x === "number" ? command.x : undefined,
                y: typeof command.y === "number" ? command.y : undefined,
                pin: command.pin === true,
                takesFocus: command.takesFocus === true,
                showsQuietly: command.showsQuietly === true,
                focus: command.focus === true,
                windowID: ""
            });
            claimUnclaimed();
        },
        place: function (command) {
            var entry = expectationByKey(text(command.key));
            if (!entry) {
                return;
            }
            entry.x = Number(command.x);
            entry.y = Number(command.y);
            var window = find(entry.windowID);
            if (window) {
                place(entry, window);
            }
        },
        focus: function (command) {
            var entry = expectationByKey(text(command.key));
            if (!entry) {
                return;
            }
            var window = find(entry.windowID);
            if (window) {
                activate(window);
            } else {
                entry.focus = true;
            }
        },
        forget: function (command) {
            var key = text(command.key);
            expected = expected.filter(function (entry) {
                return entry.key !== key;
            });
        }
    };

    function run(json) {
        var list = null;
        try {
            list = JSON.parse(json);
        } catch (error) {
            return;
        }
        if (!Array.isArray(list)) {
            return;
        }
        for (var i = 0; i < list.length; ++i) {
            var command = list[i];
            if (command && typeof command.op === "string" && commands.hasOwnProperty(command.op)) {
                try {
                    commands[command.op](command);
                } catch (error) {
                    // A window that went away in between: the next command is still run.
                }
            }
        }
    }

    var lastAnswer = Date.now();

    // One chain of waits: an answer to a wait that a newer one replaced is carried out but
    // not followed by another wait.
    var waitRound = 0;

    function wait() {
        var round = ++waitRound;
        call("Commands", [], function (json) {
            lastAnswer = Date.now();
            try {
                run(json);
            } finally {
                if (round === waitRound) {
                    wait();
                }
            }
        });
    }

    var handlers = [];

    function on(signalName, handler) {
        workspace[signalName].connect(handler);
        handlers.push({ signalName: signalName, handler: handler });
    }

    on(api.activated, function (window) {
        // Told first, so that Quilby hears of this activation before any the script makes.
        call("WindowActivated", [window ? describe(window) : {}]);
        if (!window) {
            return;
        }
        follow(window);
        if (isOwn(window)) {
            claim(window);
            var entry = expectationOf(window);
            if (entry && !entry.takesFocus && !entry.focus) {
                giveFocusBack();
            }
        } else {
            lastOtherID = idOf(window);
        }
    });
    on(api.added, function (window) {
        follow(window);
        call("WindowAdded", [describe(window)]);
        claim(window);
    });
    on(api.removed, function (window) {
        var id = idOf(window);
        delete followed[id];
        var entry = expectationOf(window);
        if (entry) {
            entry.windowID = "";
        }
        call("WindowRemoved", [id]);
    });

    if (typeof QTimer === "function") {
        var watchdog = new QTimer();
        watchdog.interval = STALE_MS;
        watchdog.timeout.connect(function () {
            var silence = Date.now() - lastAnswer;
            if (silence < STALE_MS) {
                return;
            }
            if (silence <= SILENCE_MS) {
                wait();
                return;
            }
            stopped = true;
            watchdog.stop();
            for (var i = 0; i < handlers.length; ++i) {
                workspace[handlers[i].signalName].disconnect(handlers[i].handler);
            }
        });
        watchdog.start();
    }

    call("Hello", [snapshot()]);
    wait();
})(typeof quilby === "undefined" ? null : quilby);
