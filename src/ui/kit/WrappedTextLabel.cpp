/*
 * Puts a TextBlock into a widget: the block holds the text and does the wrapping, while the label
 * supplies the width, the colour and the size hints. Setters that can alter the size end in
 * changed(), so that the layout measures again before the next paint; the colour needs only a
 * repaint.
 */
#include "ui/kit/WrappedTextLabel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

WrappedTextLabel::WrappedTextLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_block({}, font), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappedTextLabel::setText(const QString& text, QList<TextBlock::Span> boldSpans)
{
    m_block.setText(text);
    m_block.setBoldSpans(std::move(boldSpans));
    setAccessibleName(text);
    changed();
}

void WrappedTextLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void WrappedTextLabel::setMaxLines(int maxLines)
{
    m_block.setMaxLines(maxLines);
    changed();
}

void WrappedTextLabel::setExtraLineSpacing(qreal spacing)
{
    m_block.setExtraLineSpacing(spacing);
    changed();
}

void WrappedTextLabel::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    changed();
}

// updateGeometry() makes the parent layout ask for the hints again; without it new text would be
// painted into the old height.
void WrappedTextLabel::changed()
{
    updateGeometry();
    update();
}

QStringList WrappedTextLabel::shownLines() const
{
    return m_block.shownLines(width());
}

int WrappedTextLabel::heightForWidth(int width) const
{
    // Rounded up, so that a fractional height such as 33.2 gets 34 pixels and the last line is not
    // cut.
    return int(std::ceil(m_block.heightForWidth(width)));
}

QSize WrappedTextLabel::sizeHint() const
{
    // Short text asks for its own width and long text for the preferred one: with the default of
    // 360, a natural width of 120 gives 120 and one of 900 gives 360. The height is then measured
    // at that width.
    const int width = std::min(m_preferredWidth, int(m_block.naturalWidth()));
    return {width, heightForWidth(width)};
}

QSize WrappedTextLabel::minimumSizeHint() const
{
    // Can be squeezed to no width at all, but keeps the height of one line.
    return {0, int(std::ceil(QFontMetricsF(m_block.font()).height()))};
}

void WrappedTextLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_block.paint(painter, QPointF(0, 0), width(), m_color);
}
