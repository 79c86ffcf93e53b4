/*
 * Lays a content widget inside a padded margin and paints the card's face behind it, while a
 * graphics effect adds the shadow. paintEvent() only passes the widget's own values to
 * paintCard(), which is static and takes everything as arguments, so that other painters can draw
 * the same face. The face is built from back to front: the gradient, then the dots, then the rim.
 */
#include "ui/kit/SmokedGlassCard.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SubtleDotGridBackground.h"

namespace {

constexpr qreal dotSpacing = 14;
// Scaled by 0.9 when painted, so the brightest dots have an alpha of about 0.04.
constexpr qreal dotOpacity = 0.045;
// The dots glow from the top-trailing corner and fade out over this distance.
constexpr qreal glowInnerRadius = 10;
constexpr qreal glowOuterRadius = 320;

} // namespace

SmokedGlassCard::SmokedGlassCard(qreal cornerRadius, qreal padding, bool showDots, QWidget* content, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_paddingAmount(padding), m_showDots(showDots), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole numbers: a padding of 12.5 becomes a margin of 13, while
    // paddingAmount() still reports 12.5.
    const int margin = qRound(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    // A null content is allowed and leaves an empty card.
    if (content)
        layout->addWidget(content);

    // The effect works from the widget's rendered pixels, so the shadow follows the rounded shape
    // and not the widget's rectangle.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QuilbyTheme::rgb(0, 0, 0, 0.28));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
}

void SmokedGlassCard::paintCard(QPainter& painter, const QRectF& rect, qreal cornerRadius, bool showDots)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    // Intersecting keeps a clip the caller has already set in force for the gradient and the dots.
    painter.setClipPath(shape, Qt::IntersectClip);

    QLinearGradient fill(0, 0, 1, 1);
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, QuilbyTheme::cardTop());
    fill.setColorAt(1, QuilbyTheme::cardBottom());
    painter.fillRect(rect, fill);

    if (showDots) {
        QRadialGradient glow(rect.topRight(), glowOuterRadius);
        QColor near(Qt::white);
        near.setAlphaF(float(dotOpacity * 0.9));
        glow.setColorAt(0, near);
        // The stop lies at 10 / 320 = 0.03125: brightness is even over the first 10 units from the
        // corner, then fades to nothing at 320.
        glow.setColorAt(glowInnerRadius / glowOuterRadius, near);
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        // The glow serves as the dots' brush, so a dot takes its brightness from where it lies.
        SubtleDotGridBackground::paint(painter, rect, dotSpacing, QBrush(glow));
    }
    painter.setClipping(false);

    // The rim lies wholly inside the shape: a 1-point line along an outline inset by half.
    const qreal inset = 0.5;
    QPainterPath rim;
    rim.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    QPen pen(QBrush(QuilbyTheme::rimGradient()), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(rim, pen);
    painter.restore();
}

void SmokedGlassCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), m_cornerRadius, m_showDots);
}
