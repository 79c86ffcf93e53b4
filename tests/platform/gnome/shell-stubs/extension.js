// Stands in for GNOME Shell 45's resource:///org/gnome/shell/extensions/extension.js: the
// base class an extension's default export must extend, given its metadata.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
        this.uuid = metadata.uuid;
    }

    enable() {}

    disable() {}
}
