/*
 * Maps each mascot state to its stored name, its label and whether the island grows, and finds a
 * state from its name.
 */
#include "core/QuilbyState.h"

using namespace Qt::StringLiterals;

QString rawValue(QuilbyState state)
{
    switch (state) {
    case QuilbyState::idle:
        return u"idle"_s;
    case QuilbyState::listening:
        return u"listening"_s;
    case QuilbyState::thinking:
        return u"thinking"_s;
    case QuilbyState::happy:
        return u"happy"_s;
    case QuilbyState::mad:
        return u"mad"_s;
    case QuilbyState::speaking:
        return u"speaking"_s;
    }
    // The switch has no default, so a compiler can warn when a new state lacks a case; a value
    // outside the enum must not get here.
    Q_UNREACHABLE();
    return {};
}

QString displayTag(QuilbyState state)
{
    switch (state) {
    case QuilbyState::idle:
        return u"Idle"_s;
    case QuilbyState::listening:
        return u"Listening"_s;
    case QuilbyState::thinking:
        return u"Thinking"_s;
    case QuilbyState::happy:
        return u"Happy"_s;
    case QuilbyState::mad:
        return u"Mad!"_s;
    case QuilbyState::speaking:
        return u"Speaking"_s;
    }
    Q_UNREACHABLE();
    return {};
}

bool expandsIsland(QuilbyState state)
{
    switch (state) {
    case QuilbyState::listening:
    case QuilbyState::thinking:
    case QuilbyState::mad:
    case QuilbyState::speaking:
        return true;
    case QuilbyState::idle:
    case QuilbyState::happy:
        return false;
    }
    Q_UNREACHABLE();
    return false;
}

// Tries each state's rawValue(), so the two directions cannot drift apart. The match is exact:
// "mad" gives a state, while "Mad!" or an empty text gives nothing.
std::optional<QuilbyState> quilbyStateFromRawValue(QStringView raw)
{
    for (const QuilbyState state : allQuilbyStates) {
        if (raw == rawValue(state))
            return state;
    }
    return std::nullopt;
}
