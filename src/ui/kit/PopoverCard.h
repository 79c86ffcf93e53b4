#pragma once

#include <QBrush>
#include <QWidget>

// A rounded card of the popover: a fill, a thin inside border, and its content padded
// inside it by the layout the caller gives it.
class PopoverCard final : public QWidget
{
    Q_OBJECT

public:
    PopoverCard(const QBrush& background, const QColor& border, qreal radius, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PopoverCard)

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_background;
    QColor m_border;
    qreal m_radius;
};
