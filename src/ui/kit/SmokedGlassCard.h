#pragma once

#include <QWidget>

// A rounded card of smoked glass around one content widget: the card gradient, an
// optional glow of dots from the top-trailing corner, a thin light rim and a soft drop
// shadow. Its size is the content's plus the padding on every edge.
class SmokedGlassCard final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of content.
    SmokedGlassCard(qreal cornerRadius, qreal padding, bool showDots, QWidget* content, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SmokedGlassCard)

    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    [[nodiscard]] qreal paddingAmount() const { return m_paddingAmount; }
    [[nodiscard]] bool showDots() const { return m_showDots; }
    [[nodiscard]] QWidget* content() const { return m_content; }

    // Paints the card's face (gradient, dots, rim; no shadow) into rect. Panels that draw
    // their cards themselves use this too.
    static void paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, bool showDots);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_cornerRadius;
    qreal m_paddingAmount;
    bool m_showDots;
    QWidget* m_content;
};
