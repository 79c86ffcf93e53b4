/*
 * Maps each mascot state to its colours by plain lookup, with no stored state. Happy and mad tint
 * the whole body, while the other states share one near-black body and differ by their dot.
 */
#include "ui/display/QuilbyColors.h"

#include "ui/kit/QuilbyTheme.h"

using QuilbyTheme::rgb;

namespace QuilbyColors {

QColor bodyColor(QuilbyState state)
{
    switch (state) {
    case QuilbyState::happy:
        return QuilbyTheme::success();
    case QuilbyState::mad:
        return QuilbyTheme::alert();
    case QuilbyState::idle:
    case QuilbyState::listening:
    case QuilbyState::thinking:
    case QuilbyState::speaking:
        break;
    }
    // Shared by the four calm states, and also the result for a value outside the enumerators.
    return rgb(35, 35, 38);
}

QColor strokeColor(QuilbyState state)
{
    // The outline is more opaque on the success and alert bodies than on the dark one.
    const bool vivid = state == QuilbyState::happy || state == QuilbyState::mad;
    return QuilbyTheme::white(vivid ? 0.55 : 0.45);
}

QColor eyeColor(QuilbyState /*state*/)
{
    return rgb(246, 241, 231);
}

QColor dotColor(QuilbyState state)
{
    switch (state) {
    case QuilbyState::idle:
        return QuilbyTheme::systemGreen();
    case QuilbyState::listening:
        return QuilbyTheme::systemOrange();
    case QuilbyState::thinking:
        return QuilbyTheme::systemCyan();
    case QuilbyState::happy:
        return QuilbyTheme::success();
    case QuilbyState::mad:
        return QuilbyTheme::alert();
    case QuilbyState::speaking:
        return QuilbyTheme::systemIndigo();
    }
    return QuilbyTheme::systemGreen();
}

} // namespace QuilbyColors
