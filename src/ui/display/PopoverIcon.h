#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The popover's small line icons, drawn as vectors so they stay sharp at any scale.
enum class PopoverIcon {
    none,
    checkmarkCircle,
    checkmarkCircleFill,
    stopCircleFill,
    lockFill,
    sliders,
    sparkles,
    xmark,
    arrowDownCircleFill
};

// Draws icon centred in rect, in color.
void paintPopoverIcon(QPainter& painter, PopoverIcon icon, const QRectF& rect, const QColor& color);
