/*
 * Breaks text into lines by hand and draws them one below the other. linesFor() does the breaking
 * both for measuring and for painting, so the height asked for matches the lines drawn. A new text
 * or a resize goes through fitHeight(), which turns the line count at the current width into a
 * minimum height for the layout. A new colour leaves the geometry alone and only repaints.
 */
#include "ui/kit/PopoverText.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

PopoverText::PopoverText(const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), m_color(color), m_maxLines(maxLines)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Clicks go to whatever lies under the text, such as a clickable parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PopoverText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    fitHeight();
    updateGeometry();
    update();
}

void PopoverText::fitHeight()
{
    // Layouts size windows from minimum heights, not from heights for a width: wrapped
    // text asks for the height its lines need at the width it was given.
    if (m_maxLines == 1 || width() <= 0)
        return;
    const int needed = heightForWidth(width());
    // Raising the minimum can resize the widget again; the line count depends on the width alone,
    // so at the same width the second pass finds nothing to change and stops.
    if (needed != minimumHeight())
        setMinimumHeight(needed);
}

void PopoverText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void PopoverText::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// Works on a copy, so m_text keeps what the caller set. In the wrapping case "\r\n" is folded
// before a lone "\r", so that it counts as one break, not two; the breaks end up as line
// separators because QTextLayout does not break at "\n".
QStringList PopoverText::linesFor(qreal width) const
{
    const QFontMetricsF metrics(font());
    QString text = m_text;
    if (m_maxLines == 1) {
        text.replace(u'\n', u' ');
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    }
    // A line break in the text starts a new line, as the recap shows it.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u'\n', QChar::LineSeparator);
    QStringList lines;
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3 this holds once two lines are stored. A limit of 0 never gets here and
        // wraps to the end.
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // The range of a line includes the space or separator it broke at, which trimming removes.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // At least one line comes back, so an empty text still takes the height of a line.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QStringList PopoverText::shownLines() const
{
    return linesFor(width());
}

int PopoverText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that the last line is not clipped: 3 lines at 17.2 make 51.6, hence 52.
    return int(std::ceil(metrics.lineSpacing() * qreal(linesFor(width).size())));
}

QSize PopoverText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    QString firstLine = m_text;
    firstLine.replace(u'\n', u' ');
    const int width = int(std::ceil(metrics.horizontalAdvance(firstLine)));
    return {width, std::max(int(std::ceil(metrics.lineSpacing())), minimumHeight())};
}

QSize PopoverText::minimumSizeHint() const
{
    // No width is demanded: a narrow layout makes the text wrap or elide instead.
    return {0, int(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void PopoverText::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    // drawText() places the baseline, so the first line starts one ascent below the top edge.
    qreal y = metrics.ascent();
    for (const QString& line : shownLines()) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}
