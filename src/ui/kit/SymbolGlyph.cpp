/*
 * Turns a symbol name into a glyph and fills it as a vector path in a single colour. A known name
 * leads to paintSymbolGlyph, which fits a square into the given rectangle and fills the outline
 * that glyphPath builds; an unknown one tries the icon theme and then the placeholder. Outlines
 * are composed from small helpers by union, subtraction and intersection, so marks inside filled
 * shapes are real holes through which the background shows. The pushpin leaves this route, since
 * it has several colours and is painted directly. Paths are built anew on each paint, with no
 * state kept between calls.
 */
#include "ui/kit/SymbolGlyph.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

namespace {

// Every glyph is designed in a unit square, strokes as fractions of its side. Paths are
// built a hundred times larger, since strokes and unions flatten curves into lines at
// the scale they work in.
constexpr qreal designScale = 100;

// The step from unit coordinates to design coordinates. polyline, unitRoundedRect and unitShield
// return unit paths, while strokeOf, line, disc, ring, roundedRect, star and shield have already
// passed through here. Only paths at the same scale may be combined, and scaling one twice makes
// it a hundred times too large.
QPainterPath scaled(const QPainterPath& unitPath)
{
    return QTransform::fromScale(designScale, designScale).map(unitPath);
}

// Takes a unit path and a unit width and returns the filled outline of the stroke in design
// coordinates: a width of 0.12 becomes 12. Round caps reach half a width past each end, so a line
// starting at 0.04 with width 0.08 touches 0. simplified() merges the overlaps a stroke makes with
// itself, which could otherwise turn into holes when filled.
QPainterPath strokeOf(const QPainterPath& unitPath, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * designScale);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(scaled(unitPath)).simplified();
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath line(QPointF from, QPointF to, qreal width)
{
    return strokeOf(polyline({from, to}), width);
}

QPainterPath disc(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return scaled(path);
}

// The stroke is centred on the radius: 0.42 with width 0.1 covers 0.37 to 0.47, which gives the
// outlined circle the same outer edge as the filled discs of radius 0.47.
QPainterPath ring(QPointF centre, qreal radius, qreal width)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return strokeOf(path, width);
}

QPainterPath unitRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    return scaled(unitRoundedRect(rect, radius));
}

// A four-pointed sparkle whose sides curve in towards its centre.
QPainterPath star(QPointF c, qreal r)
{
    // The control points sit close to the centre and pull the sides inwards. Halfway along a side
    // the curve is at (2 * 0.16 + 1) / 4 = 0.33 of r from the centre on both axes, where a
    // straight side would be at 0.5.
    const qreal k = r * 0.16;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    path.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    path.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    path.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    path.closeSubpath();
    return scaled(path);
}

// Mirrored about x = 0.5, and spanning 0.15 to 0.85 across and 0.06 to 0.94 down. The quarters of
// shieldCheckered rely on these bounds.
QPainterPath unitShield()
{
    QPainterPath path;
    path.moveTo(0.5, 0.06);
    path.lineTo(0.85, 0.19);
    path.lineTo(0.85, 0.47);
    path.cubicTo(0.85, 0.7, 0.69, 0.85, 0.5, 0.94);
    path.cubicTo(0.31, 0.85, 0.15, 0.7, 0.15, 0.47);
    path.lineTo(0.15, 0.19);
    path.closeSubpath();
    return path;
}

QPainterPath shield()
{
    return scaled(unitShield());
}

// Joins the parts into one outline. Merely adding them to one path would leave holes where they
// overlap, because a QPainterPath fills by the odd-even rule unless told otherwise.
QPainterPath united(std::initializer_list<QPainterPath> parts)
{
    QPainterPath result;
    for (const QPainterPath& part : parts)
        result = result.united(part);
    return result;
}

// Returns the outline in design coordinates, ready to be filled. w multiplies stroke widths only,
// so 0.12 becomes 0.15 at a weight of 1.25, while discs, stars and rounded bodies keep their size.
// In the filled glyphs a heavier weight therefore widens the hole that forms the mark.
QPainterPath glyphPath(SymbolGlyph glyph, qreal w)
{
    const QPointF centre(0.5, 0.5);
    // Shared by the filled and the outlined circle, so the tick has the same shape and place in
    // both.
    const QPainterPath check = polyline({{0.29, 0.52}, {0.44, 0.67}, {0.71, 0.36}});
    switch (glyph) {
    case SymbolGlyph::xmark:
        return united({line({0.22, 0.22}, {0.78, 0.78}, 0.12 * w), line({0.78, 0.22}, {0.22, 0.78}, 0.12 * w)});
    case SymbolGlyph::xmarkCircleFill:
        return disc(centre, 0.47)
            .subtracted(united({line({0.34, 0.34}, {0.66, 0.66}, 0.1 * w), line({0.66, 0.34}, {0.34, 0.66}, 0.1 * w)}));
    case SymbolGlyph::chevronUp:
        return strokeOf(polyline({{0.2, 0.66}, {0.5, 0.36}, {0.8, 0.66}}), 0.12 * w);
    case SymbolGlyph::chevronDown:
        return strokeOf(polyline({{0.2, 0.36}, {0.5, 0.66}, {0.8, 0.36}}), 0.12 * w);
    case SymbolGlyph::checkmark:
        return strokeOf(polyline({{0.17, 0.54}, {0.4, 0.77}, {0.83, 0.26}}), 0.12 * w);
    case SymbolGlyph::checkmarkCircleFill:
        return disc(centre, 0.47).subtracted(strokeOf(check, 0.1 * w));
    case SymbolGlyph::checkmarkCircle:
        return united({ring(centre, 0.42, 0.1 * w), strokeOf(check, 0.1 * w)});
    case SymbolGlyph::stopCircleFill:
        return disc(centre, 0.47).subtracted(roundedRect({0.33, 0.33, 0.34, 0.34}, 0.05));
    case SymbolGlyph::arrowDownCircleFill:
        return disc(centre, 0.47)
            .subtracted(united({line({0.5, 0.26}, {0.5, 0.72}, 0.1 * w),
                                strokeOf(polyline({{0.31, 0.54}, {0.5, 0.73}, {0.69, 0.54}}), 0.1 * w)}));
    case SymbolGlyph::circle:
        return ring(centre, 0.43, 0.075 * w);
    case SymbolGlyph::square:
        return strokeOf(unitRoundedRect({0.1, 0.1, 0.8, 0.8}, 0.2), 0.085 * w);
    case SymbolGlyph::checkmarkSquareFill:
        return roundedRect({0.07, 0.07, 0.86, 0.86}, 0.2)
            .subtracted(strokeOf(polyline({{0.27, 0.52}, {0.43, 0.68}, {0.73, 0.33}}), 0.11 * w));
    case SymbolGlyph::plusAppFill:
        return roundedRect({0.06, 0.06, 0.88, 0.88}, 0.24)
            .subtracted(united({line({0.5, 0.28}, {0.5, 0.72}, 0.11 * w), line({0.28, 0.5}, {0.72, 0.5}, 0.11 * w)}));
    case SymbolGlyph::terminalFill:
        return roundedRect({0.04, 0.15, 0.92, 0.7}, 0.14)
            .subtracted(united({strokeOf(polyline({{0.2, 0.35}, {0.36, 0.5}, {0.2, 0.65}}), 0.08 * w),
                                line({0.45, 0.66}, {0.68, 0.66}, 0.08 * w)}));
    case SymbolGlyph::lockFill: {
        QPainterPath shackle;
        shackle.moveTo(0.3, 0.47);
        shackle.lineTo(0.3, 0.33);
        // The box is centred at y = 0.33, where the left leg ends, so the arc begins there without
        // a joining line. Angles grow anticlockwise in Qt, so -180 goes over the top to the right
        // side. Both legs run down to 0.47, past the body's top edge at 0.43, which leaves no gap
        // between them.
        shackle.arcTo(QRectF(0.3, 0.12, 0.4, 0.42), 180, -180);
        shackle.lineTo(0.7, 0.47);
        return united({strokeOf(shackle, 0.09 * w), roundedRect({0.17, 0.43, 0.66, 0.5}, 0.1)});
    }
    case SymbolGlyph::checkmarkShieldFill:
        return shield().subtracted(strokeOf(polyline({{0.34, 0.5}, {0.46, 0.62}, {0.67, 0.37}}), 0.09 * w));
    case SymbolGlyph::boltShieldFill: {
        QPainterPath bolt;
        bolt.addPolygon(
            QPolygonF({{0.55, 0.2}, {0.33, 0.54}, {0.48, 0.54}, {0.44, 0.8}, {0.67, 0.44}, {0.52, 0.44}, {0.58, 0.2}}));
        bolt.closeSubpath();
        return shield().subtracted(scaled(bolt));
    }
    case SymbolGlyph::shieldCheckered: {
        // The top left and bottom right quarters of the shield's bounds, meeting at the centre.
        // Intersecting them with the shield trims them to its curved sides; the other two quarters
        // stay empty inside the outline.
        QPainterPath quarters;
        quarters.addRect(QRectF(0.15, 0.06, 0.35, 0.44));
        quarters.addRect(QRectF(0.5, 0.5, 0.35, 0.44));
        return united({strokeOf(unitShield(), 0.07 * w), shield().intersected(scaled(quarters))});
    }
    case SymbolGlyph::scope:
        return united({ring(centre, 0.35, 0.08 * w), line({0.5, 0.04}, {0.5, 0.22}, 0.08 * w),
                       line({0.5, 0.78}, {0.5, 0.96}, 0.08 * w), line({0.04, 0.5}, {0.22, 0.5}, 0.08 * w),
                       line({0.78, 0.5}, {0.96, 0.5}, 0.08 * w), disc(centre, 0.08)});
    case SymbolGlyph::sparkles:
        return united({star({0.4, 0.58}, 0.38), star({0.78, 0.2}, 0.17), star({0.82, 0.8}, 0.11)});
    case SymbolGlyph::sparkle:
        return star(centre, 0.47);
    case SymbolGlyph::wandAndStars:
        return united({line({0.14, 0.86}, {0.6, 0.4}, 0.1 * w), star({0.74, 0.26}, 0.17), star({0.34, 0.2}, 0.1),
                       star({0.84, 0.66}, 0.09)});
    case SymbolGlyph::codeBrackets:
        return united({strokeOf(polyline({{0.29, 0.27}, {0.07, 0.5}, {0.29, 0.73}}), 0.09 * w),
                       strokeOf(polyline({{0.71, 0.27}, {0.93, 0.5}, {0.71, 0.73}}), 0.09 * w),
                       line({0.58, 0.16}, {0.42, 0.84}, 0.09 * w)});
    case SymbolGlyph::safari: {
        const qreal side = 0.06;
        QPainterPath needle;
        // The two tips lie on one diagonal and the two waist points on the other, 0.06 from the
        // centre along each axis, which makes a slim rhombus.
        needle.addPolygon(QPolygonF({{0.72, 0.28}, {0.5 + side, 0.5 + side}, {0.28, 0.72}, {0.5 - side, 0.5 - side}}));
        needle.closeSubpath();
        return united({ring(centre, 0.44, 0.07 * w), scaled(needle)});
    }
    case SymbolGlyph::handRaisedFill: {
        QPainterPath fingers;
        const std::array<std::pair<qreal, qreal>, 4> tips{{{0.33, 0.17}, {0.45, 0.08}, {0.57, 0.1}, {0.69, 0.2}}};
        // The round cap adds 0.055 above the line's start, so starting 0.05 below top puts the
        // fingertip almost exactly at top. The fingers stand 0.12 apart and are 0.11 wide; the
        // weight is left out here, since 1.25 would make them 0.1375 wide and close the gaps. They
        // end at 0.56, well inside the palm that begins at 0.4.
        for (const auto& [x, top] : tips)
            fingers = fingers.united(line({x, top + 0.05}, {x, 0.56}, 0.11));
        return united({fingers, roundedRect({0.27, 0.4, 0.48, 0.5}, 0.17), line({0.3, 0.66}, {0.14, 0.46}, 0.12)});
    }
    case SymbolGlyph::accessibility:
        return united({ring(centre, 0.45, 0.06 * w), disc({0.5, 0.26}, 0.075),
                       strokeOf(polyline({{0.25, 0.4}, {0.5, 0.44}, {0.75, 0.4}}), 0.07 * w),
                       line({0.5, 0.44}, {0.5, 0.6}, 0.08 * w),
                       strokeOf(polyline({{0.39, 0.8}, {0.5, 0.58}, {0.61, 0.8}}), 0.07 * w)});
    case SymbolGlyph::globe: {
        QPainterPath meridian;
        meridian.addEllipse(centre, 0.19, 0.44);
        // Half the length of a chord 0.2 above or below the centre of a circle of radius 0.44,
        // about 0.392. The two parallels so run from 0.108 to 0.892 and end on the middle of the
        // ring's stroke.
        const qreal halfChord = std::sqrt(0.44 * 0.44 - 0.2 * 0.2);
        return united({ring(centre, 0.44, 0.065 * w), strokeOf(meridian, 0.055 * w),
                       line({0.07, 0.5}, {0.93, 0.5}, 0.055 * w),
                       line({0.5 - halfChord, 0.3}, {0.5 + halfChord, 0.3}, 0.05 * w),
                       line({0.5 - halfChord, 0.7}, {0.5 + halfChord, 0.7}, 0.05 * w)});
    }
    case SymbolGlyph::rectangleDashedBadgeRecord: {
        // strokeOf has no dashes, so this case sets up its own stroker and must scale the width
        // itself, as roundedRect is already in design coordinates. The pattern counts in pen
        // widths: at weight 1 the pen is 6.5, a dash 10.4 and a gap 8.45 long. Round caps would
        // take a whole pen width out of each gap, hence the flat ones.
        QPainterPathStroker dashes;
        dashes.setDashPattern(QList<qreal>{1.6, 1.3});
        dashes.setCapStyle(Qt::FlatCap);
        dashes.setWidth(0.065 * w * designScale);
        const QPainterPath frame = dashes.createStroke(roundedRect({0.05, 0.14, 0.8, 0.6}, 0.1));
        const QPointF dot(0.76, 0.74);
        // The larger disc first clears the frame around the dot, then the smaller one is added,
        // which leaves an empty margin of 0.07. The other way round the dot would be erased.
        return frame.subtracted(disc(dot, 0.24)).united(disc(dot, 0.17));
    }
    case SymbolGlyph::macWindow:
        // The dots sit at 0.235, midway between the top edge at 0.14 and the title line at 0.33.
        return united({strokeOf(unitRoundedRect({0.07, 0.14, 0.86, 0.72}, 0.1), 0.07 * w),
                       line({0.07, 0.33}, {0.93, 0.33}, 0.06 * w), disc({0.18, 0.235}, 0.035),
                       disc({0.27, 0.235}, 0.035)});
    case SymbolGlyph::puzzlePiece:
        // Each knob overlaps the body a little, the upper one by 0.03 and the right one by 0.02,
        // so the union is one connected piece.
        return united({roundedRect({0.12, 0.3, 0.54, 0.56}, 0.06), disc({0.39, 0.22}, 0.11), disc({0.75, 0.58}, 0.11)});
    case SymbolGlyph::timer:
        return united({ring({0.5, 0.56}, 0.37, 0.075 * w), line({0.5, 0.56}, {0.5, 0.35}, 0.08 * w),
                       line({0.41, 0.07}, {0.59, 0.07}, 0.08 * w), line({0.5, 0.07}, {0.5, 0.18}, 0.07 * w)});
    case SymbolGlyph::arrowClockwise: {
        QPainterPath arc;
        const QRectF box(0.16, 0.2, 0.68, 0.68);
        // Without this move the arc would be joined to the path's origin by a line. It then runs
        // clockwise from 40 to -255 degrees, which is the same as 105, and leaves an opening of 65
        // degrees at the upper right.
        arc.arcMoveTo(box, 40);
        arc.arcTo(box, 40, -295);
        const QPointF end = arc.currentPosition();
        QPainterPath head;
        // The arc ends near (0.41, 0.21), just left of the top, where clockwise motion heads
        // almost straight right. The head therefore points right, with its base 0.02 behind the
        // arc's end so that the two overlap.
        head.addPolygon(
            QPolygonF({{end.x() + 0.17, end.y()}, {end.x() - 0.02, end.y() - 0.13}, {end.x() - 0.02, end.y() + 0.13}}));
        head.closeSubpath();
        return united({strokeOf(arc, 0.09 * w), scaled(head)});
    }
    case SymbolGlyph::sliders: {
        QPainterPath knobs;
        // Collects the tracks as well as the knobs, starting from an empty path. A knob's radius
        // of 0.09 stands out from a track that reaches 0.05 to either side at weight 1.
        for (const auto& [y, knob] : {std::pair{0.28, 0.66}, std::pair{0.5, 0.34}, std::pair{0.72, 0.58}})
            knobs = united({knobs, line({0.1, y}, {0.9, y}, 0.1 * w), disc({knob, y}, 0.09)});
        return knobs;
    }
    // paintSymbolGlyph handles the pushpin before it asks for a path, so this label only gives it
    // the placeholder's shape if glyphPath is called with it directly.
    case SymbolGlyph::pushpin:
    case SymbolGlyph::genericSymbol:
        break;
    }
    return united({ring(centre, 0.4, 0.08 * w), disc(centre, 0.13)});
}

// Works in plain unit coordinates, so the caller scales by the side alone and not by designScale.
// It has fixed colours and leaves its pen and brush set on the painter, which the caller restores.
void paintPushpin(QPainter& painter)
{
    painter.setPen(QPen(QColor(110, 110, 116), 0.06, Qt::SolidLine, Qt::RoundCap));
    // Drawn before the head, which then covers the needle's upper end: that lies about 0.22 from
    // the head's centre, inside its radius of 0.24.
    painter.drawLine(QPointF(0.47, 0.5), QPointF(0.16, 0.88));
    painter.setPen(Qt::NoPen);
    QRadialGradient head(QPointF(0.56, 0.28), 0.3);
    head.setColorAt(0, QColor(255, 120, 110));
    head.setColorAt(1, QColor(205, 32, 38));
    painter.setBrush(head);
    painter.drawEllipse(QPointF(0.62, 0.34), 0.24, 0.24);
}

} // namespace

// Finds an exact, case-sensitive match by a linear search. genericSymbol has no name here, so it
// is reached only as a fallback or when asked for directly.
std::optional<SymbolGlyph> symbolGlyphFromName(QStringView name)
{
    // The size must equal the number of rows. One too large would leave blank entries, and a blank
    // entry matches an empty name and yields xmark, the enumerator with value 0.
    static const std::array<std::pair<QStringView, SymbolGlyph>, 34> names{{
        {u"xmark", SymbolGlyph::xmark},
        {u"xmark.circle.fill", SymbolGlyph::xmarkCircleFill},
        {u"chevron.up", SymbolGlyph::chevronUp},
        {u"chevron.down", SymbolGlyph::chevronDown},
        {u"checkmark", SymbolGlyph::checkmark},
        {u"checkmark.circle", SymbolGlyph::checkmarkCircle},
        {u"checkmark.circle.fill", SymbolGlyph::checkmarkCircleFill},
        {u"stop.circle.fill", SymbolGlyph::stopCircleFill},
        {u"arrow.down.circle.fill", SymbolGlyph::arrowDownCircleFill},
        {u"circle", SymbolGlyph::circle},
        {u"square", SymbolGlyph::square},
        {u"checkmark.square.fill", SymbolGlyph::checkmarkSquareFill},
        {u"plus.app.fill", SymbolGlyph::plusAppFill},
        {u"terminal.fill", SymbolGlyph::terminalFill},
        {u"lock.fill", SymbolGlyph::lockFill},
        {u"checkmark.shield.fill", SymbolGlyph::checkmarkShieldFill},
        {u"bolt.shield.fill", SymbolGlyph::boltShieldFill},
        {u"shield.checkered", SymbolGlyph::shieldCheckered},
        {u"scope", SymbolGlyph::scope},
        {u"sparkles", SymbolGlyph::sparkles},
        {u"sparkle", SymbolGlyph::sparkle},
        {u"wand.and.stars", SymbolGlyph::wandAndStars},
        {u"chevron.left.forwardslash.chevron.right", SymbolGlyph::codeBrackets},
        {u"safari", SymbolGlyph::safari},
        {u"hand.raised.fill", SymbolGlyph::handRaisedFill},
        {u"accessibility", SymbolGlyph::accessibility},
        {u"globe", SymbolGlyph::globe},
        {u"rectangle.dashed.badge.record", SymbolGlyph::rectangleDashedBadgeRecord},
        {u"macwindow", SymbolGlyph::macWindow},
        {u"puzzlepiece.extension", SymbolGlyph::puzzlePiece},
        {u"timer", SymbolGlyph::timer},
        {u"arrow.clockwise", SymbolGlyph::arrowClockwise},
        {u"slider.horizontal.3", SymbolGlyph::sliders},
        {u"pin.fill", SymbolGlyph::pushpin},
    }};
    for (const auto& [known, glyph] : names) {
        if (known == name)
            return glyph;
    }
    return std::nullopt;
}

void paintSymbolGlyph(QPainter& painter, const QRectF& rect, SymbolGlyph glyph, const QColor& color, qreal weight)
{
    const qreal side = std::min(rect.width(), rect.height());
    // An empty rectangle has nothing to show, and a scale of zero could not be inverted.
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the square: in a rectangle 30 wide and 20 high at the origin, side is 20 and the
    // glyph starts at (5, 0).
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    if (glyph == SymbolGlyph::pushpin) {
        painter.scale(side, side);
        paintPushpin(painter);
    } else {
        // Undoes the enlargement of the path. With a side of 20 the scale is 0.2, so a stroke 12
        // wide in the design is painted 2.4 wide.
        painter.scale(side / designScale, side / designScale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(glyphPath(glyph, weight));
    }
    painter.restore();
}

void paintNamedSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, qreal weight)
{
    if (const std::optional<SymbolGlyph> glyph = symbolGlyphFromName(name)) {
        paintSymbolGlyph(painter, rect, *glyph, color, weight);
        return;
    }
    // fromTheme gives a null icon for a name the theme lacks, which leads on to the placeholder;
    // an empty name skips the lookup.
    const QIcon icon = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
    if (!icon.isNull()) {
        // The icon keeps its own colours, so color and weight have no effect here. It needs whole
        // coordinates, and toAlignedRect rounds outwards to the smallest such rectangle that
        // contains rect.
        icon.paint(&painter, rect.toAlignedRect());
        return;
    }
    paintSymbolGlyph(painter, rect, SymbolGlyph::genericSymbol, color, weight);
}
