// Quilby's extension for GNOME Shell 45 and later, which load an extension as an ES module
// whose default export is a subclass of Extension. A wrapper only: the build puts the
// shared body (service.js) in place of the marker line below.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// @QUILBY_SERVICE@

export default class QuilbyExtension extends Extension {
    enable() {
        this._service = new QuilbyService({Gio, GLib, Meta, Shell, Main, global, metadata: this.metadata});
        this._service.start();
    }

    disable() {
        this._service?.stop();
        this._service = null;
    }
}
