#pragma once

#include <QString>

// The session clock's text: whole minutes and seconds, each at least two digits, joined
// by a colon. Minutes are never capped ("120:00").
[[nodiscard]] QString formatSessionClock(qint64 seconds);
