/*
 * Draws one line of text on a rounded fill and sizes itself to fit. sizeHint and paintEvent both
 * go through shownText, so the size asked for matches the text drawn, cut or not. The setters ask
 * for a new layout and a repaint, but return early when nothing changes.
 */
#include "ui/kit/PillLabel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "ui/kit/KitStyle.h"

PillLabel::PillLabel(const QString& text, Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void PillLabel::setText(const QString& text)
{
    QString line = text;
    // Each break or tab becomes one space, which keeps the text to the single line that is
    // measured and drawn. The comparison below uses this cleaned form.
    line.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    if (line == m_text)
        return;
    m_text = line;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void PillLabel::setMaxTextWidth(qreal width)
{
    if (width == m_look.maxTextWidth)
        return;
    m_look.maxTextWidth = width;
    updateGeometry();
    update();
}

QString PillLabel::shownText() const
{
    if (m_look.maxTextWidth <= 0)
        return m_text;
    return QFontMetricsF(m_look.font).elidedText(m_text, Qt::ElideRight, m_look.maxTextWidth);
}

QSize PillLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    return {int(std::ceil(metrics.horizontalAdvance(shownText()) + m_look.padding.left() + m_look.padding.right())),
            int(std::ceil(metrics.height() + m_look.padding.top() + m_look.padding.bottom()))};
}

void PillLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // On a pill narrower than it is tall, roundedRect lowers this further.
    const qreal radius = m_look.radius < 0 ? area.height() / 2 : m_look.radius;
    painter.fillPath(KitStyle::roundedRect(area, radius), m_look.fill);
    if (m_look.rimWidth > 0)
        KitStyle::strokeInside(painter, area, radius, m_look.rim, m_look.rimWidth);
    const QFontMetricsF metrics(m_look.font);
    const QRectF inner = area.marginsRemoved(m_look.padding);
    painter.setFont(m_look.font);
    painter.setPen(m_look.foreground);
    // The line box is centred vertically, then the ascent leads from its top down to the baseline.
    painter.drawText(QPointF(inner.left(), inner.center().y() - metrics.height() / 2 + metrics.ascent()), shownText());
}
