#pragma once

#include <QAbstractButton>

#include "ui/animation/AnimatedValue.h"
#include "ui/kit/SymbolGlyph.h"

class AnimationClock;
class QGraphicsDropShadowEffect;

// The form's one bright button: a glyph and a bold label on a light gradient, glowing a
// little more and growing slightly while the pointer is over it.
class CallToActionButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CallToActionButton(AnimationClock& clock, QWidget* parent = nullptr);
    ~CallToActionButton() override;
    Q_DISABLE_COPY_MOVE(CallToActionButton)

    void setContent(SymbolGlyph glyph, const QString& text);
    [[nodiscard]] SymbolGlyph glyph() const { return m_glyph; }
    [[nodiscard]] bool isHovered() const { return m_isHovered; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyGlow();
    std::optional<AnimatedValue::TimePoint> tick(AnimatedValue::TimePoint now);

    AnimationClock& m_clock;
    int m_clientId;
    SymbolGlyph m_glyph = SymbolGlyph::lockFill;
    bool m_isHovered = false;
    AnimatedValue m_hover;
    QGraphicsDropShadowEffect* m_glow;
};
