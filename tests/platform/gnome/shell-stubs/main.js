// Stands in for GNOME Shell 45's resource:///org/gnome/shell/ui/main.js: the overview.
export const overview = {
    visible: false,
    hide() {
        this.visible = false;
    },
};
