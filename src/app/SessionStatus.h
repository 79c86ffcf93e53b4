#pragma once

#include <QByteArray>

class FocusSessionStore;

// The running session as one line of JSON, for desktop bars and scripts:
// {"sessionActive", "face", "clock", "goal", "primaryApp", "alerts", "activePass", "platform"},
// where activePass is null or {"app", "reason"} and platform is the desktop backend's name
// ("x11", "wlroots", ... or "none" where Quilby cannot see other applications).
[[nodiscard]] QByteArray sessionStatusJson(const FocusSessionStore& store, const QString& platform);
