#pragma once

#include <QWidget>

#include "ui/kit/SymbolGlyph.h"

// One figure of a finished sprint: a small glyph and title above the value, on a
// quiet tile that shares its row equally with its neighbours.
class FigureTile final : public QWidget
{
    Q_OBJECT

public:
    FigureTile(SymbolGlyph glyph, const QString& title, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FigureTile)

    void setValue(const QString& value);
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& value() const { return m_value; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolGlyph m_glyph;
    QString m_title;
    QString m_value;
};
