#pragma once

#include <QWidget>

// A symbol centred on a small rounded tile: the icons beside setting rows.
class GlyphTile final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        QColor glyphColor;
        QColor fill = Qt::transparent;
        qreal radius = 8;
        qreal glyphSize = 14;
        qreal glyphWeight = 1.15;
    };

    // symbol is a symbol name (see paintNamedSymbol); edge the tile's side.
    GlyphTile(const QString& symbol, int edge, Look look, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(GlyphTile)

    void setSymbol(const QString& symbol);
    void setLook(const Look& look);
    [[nodiscard]] const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Look m_look;
};
