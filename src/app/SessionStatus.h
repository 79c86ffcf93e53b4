#pragma once

#include <QByteArray>

class FocusSessionStore;

// The running session as one line of JSON, for desktop bars and scripts:
// {"sessionActive", "face", "clock", "goal", "primaryApp", "alerts", "activePass"}, where
// activePass is null or {"app", "reason"}.
[[nodiscard]] QByteArray sessionStatusJson(const FocusSessionStore& store);
