// Reports the active tab of the focused browser window to Quilby, through the native
// messaging host that Quilby installs. One port stays open for the life of the extension;
// an open native port also keeps a Chromium service worker alive.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;

const hostName = "app.quilby.browser_bridge";
// The host cuts longer texts too; cutting here keeps a huge data: address from making
// a message the host would refuse whole.
const maxTextLength = 8192;
const firstRetryDelayMs = 1000;
const maxRetryDelayMs = 60000;

let port = null;
let retryDelayMs = firstRetryDelayMs;
let lastSent = null;

function connect() {
    port = api.runtime.connectNative(hostName);
    port.onMessage.addListener((message) => {
        // The host is there and speaking: a later disconnect is news, not a missing install.
        retryDelayMs = firstRetryDelayMs;
        if (message && message.type === "query") {
            reportFocusedTab({ evenIfUnchanged: true });
        }
    });
    port.onDisconnect.addListener(() => {
        port = null;
        lastSent = null;
        // Reading lastError marks it handled; without the host installed this is the usual case.
        void api.runtime.lastError;
        setTimeout(connect, retryDelayMs);
        retryDelayMs = Math.min(retryDelayMs * 2, maxRetryDelayMs);
    });
    reportFocusedTab({ evenIfUnchanged: true });
}

function cut(text) {
    return typeof text === "string" ? text.slice(0, maxTextLength) : "";
}

async function reportFocusedTab({ evenIfUnchanged = false } = {}) {
    if (!port) {
        return;
    }
    let tabs;
    try {
        tabs = await api.tabs.query({ active: true, lastFocusedWindow: true });
    } catch {
        return;
    }
    const tab = tabs[0];
    // A tab still loading its first page has no address yet; its update follows shortly.
    if (!tab || !tab.url || !port) {
        return;
    }
    const report = { url: cut(tab.url), title: cut(tab.title) };
    if (!evenIfUnchanged && lastSent && lastSent.url === report.url && lastSent.title === report.title) {
        return;
    }
    lastSent = report;
    try {
        port.postMessage(report);
    } catch {
        // The port closed under us; onDisconnect reconnects.
    }
}

api.tabs.onActivated.addListener(() => reportFocusedTab());
api.tabs.onUpdated.addListener((_tabId, change, tab) => {
    if (tab.active && (change.url !== undefined || change.title !== undefined)) {
        reportFocusedTab();
    }
});
api.tabs.onReplaced.addListener(() => reportFocusedTab());
api.windows.onFocusChanged.addListener((windowId) => {
    // Focus leaving the browser changes nothing: the last window keeps its tab.
    if (windowId !== api.windows.WINDOW_ID_NONE) {
        reportFocusedTab();
    }
});
// Listening for start-up makes the browser wake the extension as it starts.
api.runtime.onStartup.addListener(() => {});

connect();
