#pragma once

#include <QWidget>

#include "ui/kit/TextBlock.h"

// A label for text of any length from anywhere: it wraps (inside over-long words too),
// may show bold spans, may stop after a number of lines, and takes the height its width
// needs. It never takes clicks, so a panel can be dragged by it.
class WrappedTextLabel final : public QWidget
{
    Q_OBJECT

public:
    WrappedTextLabel(const QFont& font, const QColor& color, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WrappedTextLabel)

    void setText(const QString& text, QList<TextBlock::Span> boldSpans = {});
    [[nodiscard]] const QString& text() const { return m_block.text(); }
    void setColor(const QColor& color);
    void setMaxLines(int maxLines);
    void setExtraLineSpacing(qreal spacing);
    // The width the label asks for before wrapping, at most this.
    void setPreferredWidth(int width);

    // What is shown now, line by line, at the label's width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    TextBlock m_block;
    QColor m_color;
    int m_preferredWidth = 360;
};
