// Quilby's extension for GNOME Shell 42 to 44, which load an extension as a script through
// the `imports` object. A wrapper only: the build puts the shared body (service.js) in
// place of the marker line below.
'use strict';
/* exported init */

const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

// @QUILBY_SERVICE@

class QuilbyExtension {
    constructor(metadata) {
        this._metadata = metadata;
        this._service = null;
    }

    enable() {
        this._service = new QuilbyService({Gio, GLib, Meta, Shell, Main, global, metadata: this._metadata});
        this._service.start();
    }

    disable() {
        this._service?.stop();
        this._service = null;
    }
}

function init(extension) {
    return new QuilbyExtension(extension.metadata);
}
