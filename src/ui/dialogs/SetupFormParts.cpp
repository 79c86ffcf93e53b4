/*
 * Builds the parts that give the setup form's sections a common look: headings, setting labels,
 * captions, dividers and the card around each section. Each function makes a new widget and keeps
 * no reference to it, so its lifetime rests with the parent or layout the caller gives it.
 */
#include "ui/dialogs/SetupFormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/GlyphTile.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedLayer.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SmokedGlassCard.h"
#include "ui/kit/WrappedTextLabel.h"

namespace SetupFormParts {

// The symbol is drawn in a tile of 12 with a glyph of 11, in the title's colour.
QWidget* sectionHeader(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    GlyphTile::Look look;
    look.glyphColor = QuilbyTheme::textSecondary();
    look.glyphSize = 11;
    look.glyphWeight = 1.3;
    row->addWidget(new GlyphTile(symbol, 12, look, header));
    row->addWidget(
        KitStyle::label(title, QuilbyTheme::font(10.5, QFont::Bold, 1), QuilbyTheme::textSecondary(), header));
    // Takes up the spare width, so the glyph and title stay together at the left.
    row->addStretch(1);
    return header;
}

QWidget* settingLabel(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* label = new QWidget(parent);
    auto* column = new QVBoxLayout(label);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Both lines wrap: the platform's wording may be longer than the row.
    auto* heading = new WrappedTextLabel(QuilbyTheme::font(13, QFont::DemiBold), QuilbyTheme::white(0.95), label);
    heading->setText(title);
    column->addWidget(heading);
    auto* explanation = new WrappedTextLabel(QuilbyTheme::font(11.5), QuilbyTheme::labelSecondary(), label);
    explanation->setText(subtitle);
    column->addWidget(explanation);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return KitStyle::label(text, QuilbyTheme::font(12.5, QFont::Medium), QuilbyTheme::labelSecondary(), parent);
}

QWidget* divider(qreal opacity, QWidget* parent)
{
    // The opacity is captured by value because painting happens long after this function returns.
    // It scales a base of 0.3: an opacity of 0.5 paints white at 0.15.
    auto* line = new PaintedLayer(
        [opacity](QPainter& painter, const QRectF& area) { painter.fillRect(area, QuilbyTheme::white(0.3 * opacity)); },
        parent);
    line->setFixedHeight(1);
    return line;
}

// Takes no parent, so the caller must place the card; the setup view does so by adding it to its
// column.
SmokedGlassCard* card(QWidget* content)
{
    return new SmokedGlassCard(20, 18, true, content);
}

} // namespace SetupFormParts
