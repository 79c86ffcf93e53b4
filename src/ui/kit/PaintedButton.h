#pragma once

#include <optional>

#include <QAbstractButton>
#include <QBrush>
#include <QMarginsF>

#include "ui/animation/AnimatedValue.h"
#include "ui/kit/SymbolGlyph.h"

class AnimationClock;

// A button drawn in our own style: an optional glyph and a text on a filled, rimmed
// rounded shape. Mouse clicks do not take the keyboard focus from the field the user is
// typing in; Tab still reaches the button, which then shows a focus ring (only then: a
// window handing its focus to the first button when it opens shows none).
class PaintedButton final : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QFont font;
        QColor foreground;
        QBrush fill = Qt::NoBrush;
        QBrush rim = Qt::NoBrush;
        qreal rimWidth = 0;
        // Negative: a capsule (or a circle, for a square button).
        qreal radius = 0;
        QMarginsF padding;
        std::optional<SymbolGlyph> glyph;
        qreal glyphSize = 0;
        qreal glyphWeight = 1;
        qreal spacing = 6;
        // Centres the label in whatever width the layout gives, instead of hugging it.
        bool stretches = false;
        // A text wider than this is cut with an ellipsis; 0 means never.
        qreal maxTextWidth = 0;
        // How strongly the disabled button is dimmed.
        qreal disabledOpacity = 0.4;
    };

    explicit PaintedButton(const QString& text, Look look, QWidget* parent = nullptr);
    ~PaintedButton() override;
    Q_DISABLE_COPY_MOVE(PaintedButton)

    // Shows text as it is: an "&" stays an ampersand, never a keyboard mnemonic, and the
    // accessible name keeps it.
    void setText(const QString& text);
    void setLook(const Look& look);
    // Moves to look along curve on clock: colours blend, the text's weight changes half
    // way. At once when hidden or when the desktop asks for less motion.
    void transitionTo(const Look& look, AnimationClock& clock, const AnimationCurve& curve);
    // The look the button is heading for (or has).
    [[nodiscard]] const Look& look() const { return m_look; }
    // The look drawn now, part way through a transition.
    [[nodiscard]] Look shownLook() const;
    // The text as drawn, cut to the look's maximum width.
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Paints a button face with this look into rect; the pressed state darkens it.
    static void paintFace(QPainter& painter, const QRectF& rect, const Look& look, const QString& text, bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Look m_look;
    Look m_fromLook;
    AnimatedValue m_transition{1, 0.02};
    AnimationClock* m_clock = nullptr;
    int m_clientId = 0;
    bool m_showsFocusRing = false;
};
