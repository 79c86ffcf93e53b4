#pragma once

#include <QMargins>
#include <QWidget>

class QHBoxLayout;

// A rounded frame around a row of widgets, usually a text field and what goes with it:
// either recessed into the surface, or a bordered field that rings itself in the
// desktop's accent colour while one of its widgets has the keyboard focus.
class FieldFrame final : public QWidget
{
    Q_OBJECT

public:
    enum class Style { recessed, bordered };

    FieldFrame(Style style, qreal radius, QMargins padding, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FieldFrame)

    // The row the frame's content goes into.
    [[nodiscard]] QHBoxLayout& row() const { return *m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    qreal m_radius;
    QHBoxLayout* m_row;
};
