/*
 * Wraps, measures and paints text with a QTextLayout that is built afresh for each call, so the
 * setters only store values and nothing has to be invalidated. displayText first normalises the
 * characters, then layOut breaks the result into lines and notes which one is cut. Measuring
 * height, listing the lines and painting share these two steps, so they agree for the same width
 * and settings.
 */
#include "ui/kit/TextBlock.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

TextBlock::TextBlock(QString text, const QFont& font) : m_text(std::move(text)), m_font(font)
{}

void TextBlock::setText(const QString& text)
{
    m_text = text;
}

void TextBlock::setFont(const QFont& font)
{
    m_font = font;
}

void TextBlock::setBoldSpans(QList<Span> spans)
{
    m_boldSpans = std::move(spans);
}

void TextBlock::setMaxLines(int maxLines)
{
    // A negative limit becomes 0, which means no limit.
    m_maxLines = std::max(0, maxLines);
}

void TextBlock::setExtraLineSpacing(qreal spacing)
{
    m_extraLineSpacing = spacing;
}

QString TextBlock::displayText() const
{
    // One character for one character, so bold spans keep their places.
    const QChar lineBreak = m_maxLines == 1 ? QChar(u' ') : QChar(QChar::LineSeparator);
    QString shown = m_text;
    for (QChar& c : shown) {
        if (c == u'\n' || c == QChar::ParagraphSeparator)
            c = lineBreak;
        else if (c == u'\r' || c == u'\t')
            c = u' ';
    }
    return shown;
}

void TextBlock::layOut(QTextLayout& layout, qreal width, QList<Line>* lines, qreal* height) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(m_font);
    QList<QTextLayout::FormatRange> formats;
    for (const Span& span : m_boldSpans) {
        QTextLayout::FormatRange range;
        range.start = int(span.start);
        range.length = int(span.length);
        range.format.setFontWeight(QFont::Bold);
        formats << range;
    }
    layout.setFormats(formats);

    // At least 1, so a zero or negative width still produces lines.
    const qreal lineWidth = std::max<qreal>(width, 1);
    qreal y = 0;
    int count = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        ++count;
        // The line that reaches the limit counts as cut only if text remains after it; text that
        // exactly fills the limit gets no ellipsis.
        const bool last = m_maxLines > 0 && count == m_maxLines;
        const bool more = line.textStart() + line.textLength() < layout.text().size();
        if (count > 1)
            y += m_extraLineSpacing;
        line.setPosition(QPointF(0, y));
        if (lines)
            lines->append({line.textStart(), line.textLength(), y, last && more});
        y += line.height();
        if (last)
            break;
    }
    layout.endLayout();
    if (height)
        *height = count == 0 ? 0 : std::ceil(y);
}

qreal TextBlock::heightForWidth(qreal width) const
{
    if (m_text.isEmpty())
        return 0;
    QTextLayout layout(displayText());
    qreal height = 0;
    layOut(layout, width, nullptr, &height);
    return height;
}

qreal TextBlock::naturalWidth() const
{
    qreal widest = 0;
    const QFontMetricsF metrics(m_font);
    for (const QString& line : displayText().split(QChar::LineSeparator))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::ceil(widest);
}

// Takes everything from the last line's start, not just the part that wrapped onto it, so the
// ellipsis comes after as many characters as fit. Line breaks become spaces because the result is
// a single line.
QString TextBlock::elidedRest(const QString& shown, qsizetype start, qreal width) const
{
    QString rest = shown.mid(start);
    rest.replace(QChar::LineSeparator, u' ');
    return QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, width);
}

QStringList TextBlock::shownLines(qreal width) const
{
    if (m_text.isEmpty())
        return {};
    const QString shown = displayText();
    QTextLayout layout(shown);
    QList<Line> lines;
    layOut(layout, width, &lines, nullptr);
    QStringList result;
    for (const Line& line : std::as_const(lines)) {
        if (line.elided)
            result << elidedRest(shown, line.start, width);
        else
            result << shown.mid(line.start, line.length).remove(QChar::LineSeparator).trimmed();
    }
    return result;
}

void TextBlock::paint(QPainter& painter, QPointF topLeft, qreal width, const QColor& color) const
{
    if (m_text.isEmpty())
        return;
    const QString shown = displayText();
    QTextLayout layout(shown);
    QList<Line> lines;
    layOut(layout, width, &lines, nullptr);
    painter.save();
    painter.setPen(color);
    painter.setFont(m_font);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (i < lines.size() && lines.at(i).elided) {
            // drawText expects the baseline, hence the added ascent, while QTextLine::draw below
            // takes the layout's top left corner and adds the line's position itself.
            painter.drawText(topLeft + QPointF(0, line.y() + line.ascent()),
                             elidedRest(shown, line.textStart(), width));
            continue;
        }
        line.draw(&painter, topLeft);
    }
    painter.restore();
}
