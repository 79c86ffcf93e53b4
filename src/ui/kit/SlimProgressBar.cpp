/*
 * Draws a faint track of full width and over it a brighter bar scaled by m_progress, repainting
 * only when the clamped value changes.
 */
#include "ui/kit/SlimProgressBar.h"

#include <algorithm>

#include <QPainter>

#include "ui/kit/QuilbyTheme.h"

SlimProgressBar::SlimProgressBar(QWidget* parent) : QWidget(parent)
{
    // Widget sizes are whole numbers: the height is barHeight, 2.5, rounded up.
    setFixedSize(int(barWidth), 3);
}

void SlimProgressBar::setProgress(double progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void SlimProgressBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuilbyTheme::white(0.12));
    painter.drawRoundedRect(QRectF(0, 0, barWidth, barHeight), barHeight / 2, barHeight / 2);
    painter.setBrush(QuilbyTheme::white(0.85));
    // A progress of 0.25 fills 44 * 0.25 = 11 of the track.
    painter.drawRoundedRect(QRectF(0, 0, barWidth * m_progress, barHeight), barHeight / 2, barHeight / 2);
}
