#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QFont>

#include "ui/kit/SymbolGlyph.h"

class QGraphicsDropShadowEffect;

// A button of the popover, drawn by us: an optional glyph and a title (and, for the
// update offer, a second line) on a rounded background with a thin inside border.
class PopoverButton final : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QBrush background = Qt::NoBrush;
        QColor border = Qt::transparent;
        qreal borderWidth = 0.8;
        qreal radius = 10;
        qreal paddingX = 0;
        qreal paddingY = 0;
        QFont font;
        QColor textColor = Qt::white;
        std::optional<SymbolGlyph> glyph;
        // The glyph is as tall as this font's capitals, and a little more.
        QFont glyphFont;
        QColor glyphColor = Qt::white;
        qreal glyphSpacing = 7;
        // Leading-aligned content (a card) rather than centred (a button).
        bool leading = false;
        QFont subtitleFont;
        QColor subtitleColor = Qt::white;
    };

    explicit PopoverButton(const Look& look, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PopoverButton)

    // Shows text as it is: an "&" stays an ampersand, never a keyboard mnemonic, and the
    // accessible name keeps it.
    void setText(const QString& text);
    void setSubtitle(const QString& subtitle);
    [[nodiscard]] const QString& subtitle() const { return m_subtitle; }
    // A soft glow beneath the button, stronger while the pointer is over it.
    void setGlow(const QColor& resting, const QColor& hovered);
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool showsFocusRing() const { return m_showsFocusRing && hasFocus(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    [[nodiscard]] qreal glyphSide() const;
    void setHovered(bool hovered);

    Look m_look;
    QString m_subtitle;
    QGraphicsDropShadowEffect* m_glow = nullptr;
    QColor m_glowResting;
    QColor m_glowHovered;
    bool m_hovered = false;
    // The focus ring shows only once the keyboard brought the focus here.
    bool m_showsFocusRing = false;
};
