#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QPainter;
class QTextLayout;

// A paragraph laid out for a width: wrapped at word boundaries (or anywhere, for a word
// longer than the line), with optional bold spans, extra spacing between lines and a
// limit on the number of lines, the last shown line then cut with an ellipsis. Text from
// outside may hold any characters: line breaks start new lines (or become spaces when
// only one line is shown) and tabs become spaces.
class TextBlock final
{
public:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    TextBlock() = default;
    TextBlock(QString text, const QFont& font);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    void setFont(const QFont& font);
    [[nodiscard]] const QFont& font() const { return m_font; }
    void setBoldSpans(QList<Span> spans);
    // 0: as many lines as the text needs.
    void setMaxLines(int maxLines);
    void setExtraLineSpacing(qreal spacing);

    [[nodiscard]] qreal heightForWidth(qreal width) const;
    // The width of the text on one line, without wrapping.
    [[nodiscard]] qreal naturalWidth() const;
    // What is shown at this width, line by line.
    [[nodiscard]] QStringList shownLines(qreal width) const;
    void paint(QPainter& painter, QPointF topLeft, qreal width, const QColor& color) const;

private:
    struct Line
    {
        qsizetype start;
        qsizetype length;
        qreal y;
        bool elided;
    };

    [[nodiscard]] QString displayText() const;
    void layOut(QTextLayout& layout, qreal width, QList<Line>* lines, qreal* height) const;
    [[nodiscard]] QString elidedRest(const QString& shown, qsizetype start, qreal width) const;

    QString m_text;
    QFont m_font;
    QList<Span> m_boldSpans;
    int m_maxLines = 0;
    qreal m_extraLineSpacing = 0;
};
