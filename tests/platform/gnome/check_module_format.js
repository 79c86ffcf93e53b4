// gjs -m check_module_format.js STUBS.gresource EXTENSION_FOLDER
//
// Loads the module format of Quilby's GNOME Shell extension as GNOME Shell 45 and later
// would, against stand-ins of the shell's own modules and objects, inside a private session
// bus: its default export must extend Extension; enabled, it must serve this process (named
// in its metadata) on the bus with what the stand-in shell shows; disabled, it must leave
// the bus and every signal it connected. Prints "ok" and exits 0, or says what failed.

import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import System from 'system';

const [resourcePath, folder] = System.programArgs;

function check(condition, what) {
    if (!condition)
        throw new Error(`failed: ${what}`);
}

// Objects whose signal connections are counted.
class Emitter {
    constructor() {
        this._handlers = new Map();
        this._next = 1;
    }

    connect(signal, handler) {
        this._handlers.set(this._next, {signal, handler});
        return this._next++;
    }

    disconnect(id) {
        check(this._handlers.delete(id), `disconnecting an unknown handler ${id}`);
    }

    get connected() {
        return this._handlers.size;
    }
}

class StubWindow extends Emitter {
    get_window_type() {
        return Meta.WindowType.NORMAL;
    }

    is_override_redirect() {
        return false;
    }

    get_id() {
        return 7;
    }

    get_title() {
        return 'Kapitel 2 — 草稿';
    }

    get_wm_class() {
        return 'org.example.Writer';
    }

    get_pid() {
        return 4242;
    }

    has_focus() {
        return true;
    }
}

const window = new StubWindow();
const display = new Emitter();
display.list_all_windows = () => [window];
display.focus_window = window;
display.get_tab_list = () => [window];
const tracker = new Emitter();
tracker.get_window_app = () => ({is_window_backed: () => false, get_id: () => 'org.example.Writer.desktop'});
Shell.WindowTracker.get_default = () => tracker;
display.get_current_time_roundtrip = () => 0;
globalThis.global = {display, workspace_manager: null};

async function main() {
    // The shell's library, loaded with its classes above, carries the real modules; they
    // join the lookup at the first lookup, so one is made before the stand-ins join ahead.
    Gio.resources_enumerate_children('/', Gio.ResourceLookupFlags.NONE);
    Gio.Resource.load(resourcePath)._register();
    const {Extension} = await import('resource:///org/gnome/shell/extensions/extension.js');
    const {default: QuilbyExtension} = await import(`file://${folder}/extension.js`);
    check(typeof QuilbyExtension === 'function', 'a default export');
    check(QuilbyExtension.prototype instanceof Extension, 'the default export extends Extension');

    const [, bytes] = GLib.file_get_contents(`${folder}/metadata.json`);
    const metadata = JSON.parse(new TextDecoder().decode(bytes));
    check(metadata.uuid === 'quilby@quilby.app', 'the uuid');
    check(metadata['shell-version'].every(version => Number(version) >= 45), 'shell versions of 45 and later');
    metadata['quilby-executable'] = GLib.file_read_link('/proc/self/exe');

    const extension = new QuilbyExtension(metadata);
    extension.disable();
    extension.enable();
    check(display.connected > 0 && window.connected > 0, 'enable watches the display and its windows');

    const bus = Gio.DBus.session;
    const call = () => new Promise((resolve, reject) => {
        bus.call(bus.get_unique_name(), '/app/quilby/ShellExtension', 'app.quilby.ShellExtension', 'Subscribe',
            null, new GLib.VariantType('(ua(tsssub))'), Gio.DBusCallFlags.NONE, 5000, null, (connection, result) => {
                try {
                    resolve(connection.call_finish(result).deepUnpack());
                } catch (e) {
                    reject(e);
                }
            });
    });
    const [version, windows] = await call();
    check(version === 1, `protocol version 1, not ${version}`);
    check(windows.length === 1, 'one window');
    const [id, appID, wmClass, title, pid, focused] = windows[0];
    check(id === 7 && appID === 'org.example.Writer.desktop' && wmClass === 'org.example.Writer' &&
        title === 'Kapitel 2 — 草稿' && pid === 4242 && focused, `the window as the shell shows it: ${windows[0]}`);

    extension.disable();
    check(display.connected === 0 && window.connected === 0 && tracker.connected === 0,
        'disable lets go of every signal');
    let refused = false;
    try {
        await call();
    } catch (e) {
        refused = e.message.includes('UnknownMethod') || e.message.includes('UnknownObject');
    }
    check(refused, 'disable takes the object off the bus');
}

const loop = new GLib.MainLoop(null, false);
let status = 1;
main().then(() => {
    print('ok');
    status = 0;
}).catch(e => {
    printerr(e.message);
}).finally(() => loop.quit());
loop.run();
System.exit(status);
