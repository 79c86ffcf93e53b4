// The body of Quilby's GNOME Shell extension, the same for every shell version: the build
// places it inside each format's wrapper (legacy/extension.js, modules/extension.js), which
// hands it the shell's modules. GNOME gives ordinary programs no way to see or steer other
// windows, so this service does it for Quilby, and for Quilby alone:
//
// - Its methods, on the session bus at /app/quilby/ShellExtension, answer only a caller
//   whose process runs the Quilby executable named in metadata.json ("quilby-executable"):
//   the bus says which process a caller is, /proc says what it runs.
// - What it tells Quilby (the window in front, titles, windows coming and going) is sent
//   to the unique bus names of the Quilby processes that subscribed, never broadcast: other
//   programs of the session do not learn what the user is looking at. The one broadcast,
//   Ready, carries nothing but the news that the service (re)started.
// - Quilby's own windows (found by the caller's process ID, title and size) can be pinned
//   above everything, on every workspace, at a place; those that must not take the
//   keyboard give it back when the shell hands it to them.

const QUILBY_OBJECT_PATH = '/app/quilby/ShellExtension';
const QUILBY_INTERFACE = 'app.quilby.ShellExtension';
const QUILBY_INTERFACE_XML = `<node>
  <interface name="app.quilby.ShellExtension">
    <method name="Subscribe">
      <arg type="u" direction="out" name="version"/>
      <arg type="a(tsssub)" direction="out" name="windows"/>
    </method>
    <method name="Activate">
      <arg type="t" direction="in" name="window"/>
      <arg type="b" direction="out" name="done"/>
    </method>
    <method name="Minimize">
      <arg type="t" direction="in" name="window"/>
      <arg type="b" direction="out" name="done"/>
    </method>
    <method name="Close">
      <arg type="t" direction="in" name="window"/>
      <arg type="b" direction="out" name="done"/>
    </method>
    <method name="PinOwnWindow">
      <arg type="u" direction="in" name="key"/>
      <arg type="s" direction="in" name="title"/>
      <arg type="(iiii)" direction="in" name="frame"/>
      <arg type="u" direction="in" name="focus"/>
    </method>
    <method name="UnpinOwnWindow">
      <arg type="u" direction="in" name="key"/>
    </method>
    <method name="ActivateOwnWindow">
      <arg type="u" direction="in" name="key"/>
      <arg type="s" direction="in" name="title"/>
      <arg type="(ii)" direction="in" name="size"/>
    </method>
    <signal name="Ready"/>
    <signal name="Stopped"/>
    <signal name="WindowChanged">
      <arg type="(tsssub)" name="window"/>
    </signal>
    <signal name="WindowRemoved">
      <arg type="t" name="window"/>
    </signal>
    <signal name="FocusChanged">
      <arg type="t" name="window"/>
    </signal>
  </interface>
</node>`;

// What Subscribe answers, so that Quilby can tell an extension it does not understand.
const QUILBY_PROTOCOL_VERSION = 1;
// Titles and names reach Quilby cut to this many characters: a hostile title stays small.
const QUILBY_TEXT_LIMIT = 1024;
// How long a request about one of Quilby's windows that has not appeared yet waits for it.
const QUILBY_PENDING_MS = 5000;
// Whether one of Quilby's pinned windows takes the keyboard: never (the island), not as it
// appears but when the user turns to it (the sticky note), or as the shell decides.
const QUILBY_FOCUS_NEVER = 0;
const QUILBY_FOCUS_ON_REQUEST = 1;
// How long after it appears the shell's focus counts as its doing, not the user's.
const QUILBY_APPEARING_MS = 1000;
// How many of the windows that last had the focus are remembered, to give it back to.
const QUILBY_FOCUS_HISTORY = 16;

class QuilbyService {
    // shell: {Gio, GLib, Meta, Shell, Main, global, metadata}
    constructor(shell) {
        this._Gio = shell.Gio;
        this._GLib = shell.GLib;
        this._Meta = shell.Meta;
        this._Main = shell.Main;
        this._global = shell.global;
        this._tracker = shell.Shell.WindowTracker.get_default();
        this._executable = String(shell.metadata['quilby-executable'] || '');
        this._bus = shell.Gio.DBus.session;
        this._exported = null;
        this._connections = [];
        // MetaWindow → {record, signal IDs, whether the shell has shown it, whether to bring
        // it forward once it has}
        this._windows = new Map();
        // Unique bus names that passed the caller check → their process ID.
        this._callers = new Map();
        // Unique names that receive the news, a subset of _callers.
        this._subscribers = new Set();
        // "pid:key" → {key, pid, title, frame, focus, window, shownUntil}: the caller names its
        // windows.
        this._pins = new Map();
        // {pid, key, title, width, height, until}
        this._pendingActivations = [];
        // The windows that had the focus, the latest first, but for Quilby's windows that
        // must not have it: where it goes back to.
        this._focusHistory = [];
        // The idle source that gives the focus back, while one waits.
        this._giveBack = 0;
    }

    start() {
        const display = this._global.display;
        this._connect(display, 'window-created', (_display, window) => this._track(window, false));
        this._connect(display, 'notify::focus-window', () => this._focusChanged());
        this._connect(this._tracker, 'tracked-windows-changed', () => this._refreshAll());
        for (const window of display.list_all_windows())
            this._track(window, true);
        // The shell's own order of the windows that had the focus, for those already there.
        this._focusHistory = display.get_tab_list(this._Meta.TabList.NORMAL, null)
            .filter(window => this._windows.has(window)).slice(0, QUILBY_FOCUS_HISTORY);

        this._nameWatch = this._bus.signal_subscribe('org.freedesktop.DBus', 'org.freedesktop.DBus',
            'NameOwnerChanged', '/org/freedesktop/DBus', null, this._Gio.DBusSignalFlags.NONE,
            (_connection, _sender, _path, _interface, _signal, parameters) => {
                const [name, , newOwner] = parameters.deepUnpack();
                if (newOwner === '' && this._callers.has(name))
                    this._forget(name);
            });

        this._exported = this._Gio.DBusExportedObject.wrapJSObject(QUILBY_INTERFACE_XML, this);
        this._exported.export(this._bus, QUILBY_OBJECT_PATH);
        // Carries nothing: a Quilby that was waiting subscribes again.
        this._exported.emit_signal('Ready', null);
    }

    stop() {
        for (const name of this._subscribers)
            this._send(name, 'Stopped', null);
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
        if (this._nameWatch !== undefined) {
            this._bus.signal_unsubscribe(this._nameWatch);
            this._nameWatch = undefined;
        }
        for (const [object, id] of this._connections)
            object.disconnect(id);
        this._connections = [];
        for (const [window, entry] of this._windows) {
            for (const id of entry.signals)
                window.disconnect(id);
        }
        this._windows.clear();
        if (this._giveBack) {
            this._GLib.source_remove(this._giveBack);
            this._giveBack = 0;
        }
        this._callers.clear();
        this._subscribers.clear();
        this._pins.clear();
        this._pendingActivations = [];
        this._focusHistory = [];
    }

    // The methods. Each checks its caller first.

    SubscribeAsync(_parameters, invocation) {
        this._serve(invocation, name => {
            this._subscribers.add(name);
            // The focus flag as it is now: the records keep the one the window was created with.
            const focus = this._global.display.focus_window;
            const windows = [...this._windows].map(([window, entry]) =>
                [...entry.record.slice(0, 5), window === focus]);
            return new this._GLib.Variant('(ua(tsssub))', [QUILBY_PROTOCOL_VERSION, windows]);
        });
    }

    ActivateAsync([id], invocation) {
        this._serve(invocation, () => this._done(this._actOn(id, window => {
            this._activate(window);
            return true;
        })));
    }

    MinimizeAsync([id], invocation) {
        this._serve(invocation, () => this._done(this._actOn(id, window => {
            if (!window.can_minimize())
                return false;
            window.minimize();
            return true;
        })));
    }

    CloseAsync([id], invocation) {
        // Asks the window to close, as its own close button would; nothing is killed.
        this._serve(invocation, () => this._done(this._actOn(id, window => {
            if (!window.can_close())
                return false;
            window.delete(this._now());
            return true;
        })));
    }

    PinOwnWindowAsync([key, title, frame, focus], invocation) {
        this._serve(invocation, (_name, pid) => {
            const pin = this._pins.get(`${pid}:${key}`) ?? {key, pid, window: null};
            Object.assign(pin, {title: this._text(title), frame, focus});
            this._pins.set(`${pid}:${key}`, pin);
            if (!pin.window)
                pin.window = this._findOwnWindow(pid, pin.title, frame[2], frame[3]);
            if (pin.window)
                this._applyPin(pin);
            return null;
        });
    }

    UnpinOwnWindowAsync([key], invocation) {
        this._serve(invocation, (_name, pid) => {
            this._pins.delete(`${pid}:${key}`);
            return null;
        });
    }

    ActivateOwnWindowAsync([key, title, size], invocation) {
        this._serve(invocation, (_name, pid) => {
            const pin = this._pins.get(`${pid}:${key}`);
            const window = pin?.window ?? this._findOwnWindow(pid, this._text(title), size[0], size[1], false);
            if (window && this._windows.get(window)?.shown) {
                window.activate(this._now());
            } else {
                // Not on screen yet: the shell shows it in a moment. Activated before, it
                // would not get the keyboard, and would not as it appears either.
                const until = this._GLib.get_monotonic_time() / 1000 + QUILBY_PENDING_MS;
                this._pendingActivations = this._pendingActivations.filter(item => item.pid !== pid || item.key !== key);
                this._pendingActivations.push({pid, key, title: this._text(title), width: size[0], height: size[1], until});
            }
            return null;
        });
    }

    // The caller check: the bus names the caller's process, /proc names what it runs. A
    // name that passed is remembered until it leaves the bus (names are never reused).
    _serve(invocation, answer) {
        const name = invocation.get_sender();
        const reply = pid => {
            try {
                invocation.return_value(answer(name, pid));
            } catch (e) {
                if (e instanceof this._GLib.Error)
                    invocation.return_gerror(e);
                else
                    invocation.return_dbus_error('app.quilby.ShellExtension.Error.Failed', String(e.message ?? e));
            }
        };
        if (this._callers.has(name)) {
            reply(this._callers.get(name));
            return;
        }
        this._bus.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new this._GLib.Variant('(s)', [name]),
            new this._GLib.VariantType('(u)'), this._Gio.DBusCallFlags.NONE, 2000, null, (bus, result) => {
                let pid = 0;
                try {
                    [pid] = bus.call_finish(result).deepUnpack();
                } catch (e) {
                    pid = 0;
                }
                if (pid > 0 && this._isQuilby(pid)) {
                    this._callers.set(name, pid);
                    reply(pid);
                } else {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'Only Quilby may use this interface');
                }
            });
    }

    _isQuilby(pid) {
        if (this._executable === '')
            return false;
        let executable;
        try {
            executable = this._GLib.file_read_link(`/proc/${pid}/exe`);
        } catch (e) {
            return false;
        }
        // A running Quilby whose file was replaced by an update is still Quilby.
        if (executable.endsWith(' (deleted)'))
            executable = executable.slice(0, -' (deleted)'.length);
        return executable === this._executable;
    }

    _forget(name) {
        this._callers.delete(name);
        this._subscribers.delete(name);
    }

    _send(name, signal, parameters) {
        try {
            this._bus.emit_signal(name, QUILBY_OBJECT_PATH, QUILBY_INTERFACE, signal, parameters);
        } catch (e) {
            this._forget(name);
        }
    }

    _broadcastToSubscribers(signal, parameters) {
        for (const name of this._subscribers)
            this._send(name, signal, parameters);
    }

    _done(done) {
        return new this._GLib.Variant('(b)', [done]);
    }

    _text(text) {
        return String(text ?? '').slice(0, QUILBY_TEXT_LIMIT);
    }

    // The windows.

    _isReported(window) {
        const types = this._Meta.WindowType;
        const type = window.get_window_type();
        return !window.is_override_redirect() &&
            (type === types.NORMAL || type === types.DIALOG || type === types.MODAL_DIALOG || type === types.UTILITY);
    }

    _record(window) {
        const app = this._tracker.get_window_app(window);
        const appID = app && !app.is_window_backed() ? app.get_id() ?? '' : '';
        return [window.get_id(), this._text(appID), this._text(window.get_wm_class()), this._text(window.get_title()),
            window.get_pid() > 0 ? window.get_pid() : 0, window === this._global.display.focus_window];
    }

    // shown: whether the shell already shows it (a window that is there as the extension
    // starts); a new one is shown a moment after it is created.
    _track(window, shown) {
        if (this._windows.has(window) || !this._isReported(window))
            return;
        const entry = {record: this._record(window), signals: [], shown};
        this._windows.set(window, entry);
        const watch = (signal, handler) => entry.signals.push(window.connect(signal, handler));
        watch('notify::title', () => this._refresh(window));
        watch('notify::wm-class', () => this._refresh(window));
        watch('shown', () => this._shown(window));
        watch('unmanaged', () => this._untrack(window));
        this._broadcastToSubscribers('WindowChanged', new this._GLib.Variant('((tsssub))', [entry.record]));
        const pin = this._bindPin(window);
        if (pin)
            this._appeared(pin);
    }

    _untrack(window) {
        const entry = this._windows.get(window);
        if (!entry)
            return;
        for (const id of entry.signals)
            window.disconnect(id);
        this._windows.delete(window);
        for (const pin of this._pins.values()) {
            if (pin.window === window)
                pin.window = null;
        }
        this._focusHistory = this._focusHistory.filter(item => item !== window);
        this._broadcastToSubscribers('WindowRemoved', new this._GLib.Variant('(t)', [entry.record[0]]));
    }

    _refresh(window) {
        const entry = this._windows.get(window);
        if (!entry)
            return;
        const record = this._record(window);
        // The focus flag is news of FocusChanged alone.
        if (record.every((value, index) => index === 5 || value === entry.record[index]))
            return;
        entry.record = record;
        this._broadcastToSubscribers('WindowChanged', new this._GLib.Variant('((tsssub))', [record]));
    }

    _refreshAll() {
        for (const window of this._windows.keys())
            this._refresh(window);
    }

    _focusChanged() {
        const focus = this._global.display.focus_window;
        let pin = focus ? this._pinOf(focus) : null;
        if (focus && !pin) {
            pin = this._bindPin(focus);
            if (pin)
                this._appeared(pin);
        }
        const now = this._GLib.get_monotonic_time() / 1000;
        if (pin && (pin.focus === QUILBY_FOCUS_NEVER ||
                    (pin.focus === QUILBY_FOCUS_ON_REQUEST && now < (pin.shownUntil ?? 0)))) {
            // One of Quilby's windows that must not take the keyboard (or not as it
            // appears, only when the user turns to it): the keyboard goes back.
            pin.shownUntil = 0;
            this._giveFocusBack(focus);
            return;
        }
        if (focus) {
            this._focusHistory = [focus, ...this._focusHistory.filter(item => item !== focus)]
                .slice(0, QUILBY_FOCUS_HISTORY);
        }
        const id = focus && this._windows.has(focus) ? focus.get_id() : 0;
        this._broadcastToSubscribers('FocusChanged', new this._GLib.Variant('(t)', [id]));
    }

    // To the window that had it last and is still on screen; with none, to no window, as on
    // an empty desktop. Once the shell is done with this change of focus: a focus given
    // while it still makes it is lost.
    _giveFocusBack(from) {
        if (this._giveBack)
            this._GLib.source_remove(this._giveBack);
        this._giveBack = this._GLib.idle_add(this._GLib.PRIORITY_DEFAULT, () => {
            this._giveBack = 0;
            if (this._global.display.focus_window !== from)
                return this._GLib.SOURCE_REMOVE;
            const last = this._focusHistory.find(window =>
                window !== from && this._windows.has(window) && !window.minimized && !window.is_hidden());
            if (last)
                last.focus(this._now());
            else
                this._global.display.unset_input_focus(this._now());
            return this._GLib.SOURCE_REMOVE;
        });
    }

    _actOn(id, action) {
        for (const window of this._windows.keys()) {
            if (window.get_id() === id)
                return action(window);
        }
        return false;
    }

    _activate(window) {
        const entry = this._windows.get(window);
        if (entry && !entry.shown) {
            // Not on screen yet: it comes forward as the shell shows it. Before, the shell
            // would neither raise nor focus it, and would not focus it as it appears either.
            entry.activateWhenShown = true;
            return;
        }
        // Its own workspace comes forward with it; the overview steps aside.
        const workspace = window.is_on_all_workspaces() ? null : window.get_workspace();
        const time = this._now();
        if (workspace && workspace !== this._global.workspace_manager.get_active_workspace())
            workspace.activate_with_focus(window, time);
        else
            window.activate(time);
        if (this._Main.overview.visible)
            this._Main.overview.hide();
    }

    // Quilby's own windows.

    _pinOf(window) {
        for (const pin of this._pins.values()) {
            if (pin.window === window)
                return pin;
        }
        return null;
    }

    // Whether window is the caller's with this title and, when exact, this size. A window
    // with a frame drawn by the program is larger than the program's idea of it.
    _matches(window, pid, title, width, height, exact = true) {
        if (window.get_pid() !== pid || this._text(window.get_title()) !== title)
            return false;
        const frame = window.get_frame_rect();
        return !exact || (frame.width === width && frame.height === height);
    }

    // The newest window of this process with this title and size that no pin holds; when
    // not exact and none has that size, the newest with this title.
    _findOwnWindow(pid, title, width, height, exact = true) {
        const newest = sized => {
            let found = null;
            for (const window of this._windows.keys()) {
                if (this._matches(window, pid, title, width, height, sized) && !this._pinOf(window) &&
                    (!found || window.get_stable_sequence() > found.get_stable_sequence()))
                    found = window;
            }
            return found;
        };
        return newest(true) ?? (exact ? null : newest(false));
    }

    // A window that appears may be the one a pin waits for.
    _bindPin(window) {
        for (const pin of this._pins.values()) {
            if (!pin.window && this._matches(window, pin.pid, pin.title, pin.frame[2], pin.frame[3])) {
                pin.window = window;
                return pin;
            }
        }
        return null;
    }

    _shown(window) {
        const entry = this._windows.get(window);
        if (entry)
            entry.shown = true;
        const pin = this._pinOf(window) ?? this._bindPin(window);
        if (pin)
            this._appeared(pin);
        if (entry?.activateWhenShown) {
            entry.activateWhenShown = false;
            this._activate(window);
        }
        // Quilby may have asked to bring it forward before it was on screen.
        const now = this._GLib.get_monotonic_time() / 1000;
        this._pendingActivations = this._pendingActivations.filter(item => item.until > now);
        const awaited = this._pendingActivations.find(item => pin
            ? item.pid === pin.pid && item.key === pin.key
            : this._matches(window, item.pid, item.title, item.width, item.height, false));
        if (awaited) {
            this._pendingActivations = this._pendingActivations.filter(item => item !== awaited);
            window.activate(this._now());
        }
    }

    // A pinned window on screen anew: pinned, and the focus the shell gives it now is not
    // the user's choice.
    _appeared(pin) {
        pin.shownUntil = this._GLib.get_monotonic_time() / 1000 + QUILBY_APPEARING_MS;
        this._applyPin(pin);
    }

    _applyPin(pin) {
        const window = pin.window;
        // Not on screen yet: pinned as the shell shows it, which places it anew.
        if (!this._windows.get(window)?.shown)
            return;
        if (!window.is_above())
            window.make_above();
        if (!window.is_on_all_workspaces())
            window.stick();
        // Quilby places its windows on the whole monitor, which is all a Wayland program
        // knows of it; here they move into the part the shell's bars leave free, by as much
        // as the bars take at the top and left, and no further than its far edges.
        let [x, y] = pin.frame;
        const [, , width, height] = pin.frame;
        const monitor = window.get_monitor();
        if (monitor >= 0) {
            const screen = this._global.display.get_monitor_geometry(monitor);
            const area = window.get_work_area_for_monitor(monitor);
            x = Math.max(area.x, Math.min(x + area.x - screen.x, area.x + area.width - width));
            y = Math.max(area.y, Math.min(y + area.y - screen.y, area.y + area.height - height));
        }
        const frame = window.get_frame_rect();
        if (frame.x !== x || frame.y !== y)
            window.move_frame(false, x, y);
    }

    // A timestamp for a request of Quilby's. These come from the bus, not from an input
    // event, so there is no event time; the shell's focus-stealing rules would refuse an old
    // one, so the shell is asked for a fresh one.
    _now() {
        return this._global.display.get_current_time_roundtrip();
    }

    _connect(object, signal, handler) {
        this._connections.push([object, object.connect(signal, handler)]);
    }
}
