#pragma once

#include <QColor>
#include <QWidget>

// A round light of one colour, for a state at a glance.
class StatusDot final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusDot(qreal side, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(StatusDot)

    void setColor(const QColor& color);
    [[nodiscard]] const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_side;
    QColor m_color;
};
