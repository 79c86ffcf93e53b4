#pragma once

#include <optional>

#include <QColor>
#include <QRectF>
#include <QStringView>

class QPainter;

// The small pictograms our panels show beside their texts, drawn as vector paths so
// they look the same on every desktop, at any size, and are never missing.
enum class SymbolGlyph {
    xmark,
    xmarkCircleFill,
    chevronUp,
    chevronDown,
    checkmark,
    checkmarkCircle,
    checkmarkCircleFill,
    stopCircleFill,
    arrowDownCircleFill,
    circle,
    square,
    checkmarkSquareFill,
    plusAppFill,
    terminalFill,
    lockFill,
    checkmarkShieldFill,
    boltShieldFill,
    shieldCheckered,
    scope,
    sparkles,
    sparkle,
    wandAndStars,
    codeBrackets,
    safari,
    handRaisedFill,
    accessibility,
    globe,
    rectangleDashedBadgeRecord,
    macWindow,
    puzzlePiece,
    timer,
    arrowClockwise,
    sliders,
    pushpin,
    genericSymbol,
};

// The glyph known by a symbol name such as "lock.fill" or "chevron.down".
[[nodiscard]] std::optional<SymbolGlyph> symbolGlyphFromName(QStringView name);

// Paints glyph centred in rect, as large as the rect's shorter side. weight thickens the
// strokes: 1 for regular and semibold text, about 1.25 for bold.
void paintSymbolGlyph(QPainter& painter, const QRectF& rect, SymbolGlyph glyph, const QColor& color,
                      qreal weight = 1.0);

// Paints the symbol called name: our own glyph when we draw one, else the icon theme's
// icon of that name, else a neutral placeholder glyph, so a row never shows a gap.
void paintNamedSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                      qreal weight = 1.0);
