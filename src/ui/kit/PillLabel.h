#pragma once

#include <QBrush>
#include <QMarginsF>
#include <QWidget>

// A short text on a filled, optionally rimmed capsule (or rounded rectangle), one line,
// cut with an ellipsis when it is wider than its maximum.
class PillLabel final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        QFont font;
        QColor foreground;
        QBrush fill;
        QBrush rim = Qt::NoBrush;
        qreal rimWidth = 0;
        QMarginsF padding;
        // Negative: a capsule.
        qreal radius = -1;
        qreal maxTextWidth = 0;
    };

    PillLabel(const QString& text, Look look, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PillLabel)

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    // A text wider than this is cut with an ellipsis; 0 means never.
    void setMaxTextWidth(qreal width);
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Look m_look;
};
