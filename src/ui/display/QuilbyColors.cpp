#include "QuilbyColors.h"

#include "QuilbyTheme.h"

using QuilbyTheme::rgb;

namespace QuilbyColors {

QColor bodyColor(QuilbyState state)
{
    switch (state) {
    case QuilbyState::happy:
        return rgb(53, 164, 92);
    case QuilbyState::mad:
        return rgb(210, 69, 60);
    case QuilbyState::idle:
    case QuilbyState::listening:
    case QuilbyState::thinking:
    case QuilbyState::speaking:
        break;
    }
    return rgb(35, 35, 38);
}

QColor strokeColor(QuilbyState state)
{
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
        return systemGreen();
    case QuilbyState::listening:
        return systemOrange();
    case QuilbyState::thinking:
        return systemCyan();
    case QuilbyState::happy:
        return rgb(53, 164, 92);
    case QuilbyState::mad:
        return rgb(210, 69, 60);
    case QuilbyState::speaking:
        return systemIndigo();
    }
    return systemGreen();
}

QColor systemGreen()
{
    return rgb(48, 209, 88);
}

QColor systemOrange()
{
    return rgb(255, 159, 10);
}

QColor systemCyan()
{
    return rgb(100, 210, 255);
}

QColor systemBlue()
{
    return rgb(10, 132, 255);
}

QColor systemIndigo()
{
    return rgb(94, 92, 230);
}

QColor primaryText(qreal opacity)
{
    return QuilbyTheme::white(opacity);
}

QColor secondaryText()
{
    return rgb(235, 235, 245, 0.6);
}

} // namespace QuilbyColors
