/*
 * Gives each handoff mode a raw text and a shorter label, and turns the raw text back into a mode.
 */
#include "core/TempAppHandoffMode.h"

using namespace Qt::StringLiterals;

QString rawValue(TempAppHandoffMode mode)
{
    switch (mode) {
    case TempAppHandoffMode::quit:
        return u"Quit App"_s;
    case TempAppHandoffMode::hide:
        return u"Hide App"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString shortLabel(TempAppHandoffMode mode)
{
    switch (mode) {
    case TempAppHandoffMode::quit:
        return u"Quit"_s;
    case TempAppHandoffMode::hide:
        return u"Hide"_s;
    }
    Q_UNREACHABLE();
    return {};
}

// Only the exact raw text matches: "Quit App" gives quit, but the short label "Quit" gives
// nothing.
std::optional<TempAppHandoffMode> tempAppHandoffModeFromRawValue(QStringView raw)
{
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}
