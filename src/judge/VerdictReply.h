#pragma once

#include <QString>

#include "core/AIVerdict.h"

// Reads a tool's reply to a yes-or-no question. The first line that starts with
// "APPROVE:" or "DENY:" (in any letter case) decides, and the rest of that line is the
// feedback. A reply with neither gets defaultApproved and its last line as feedback.
[[nodiscard]] AIVerdict parseVerdictReply(const QString& reply, bool defaultApproved);
