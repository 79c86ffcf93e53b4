#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A run of text in one font and colour that takes at most maxLines lines of its width
// (0: as many as it needs) and cuts what does not fit with an ellipsis. Outside text
// (an application's name, a goal, a nudge) is never taken as markup.
class PopoverText final : public QWidget
{
    Q_OBJECT

public:
    PopoverText(const QFont& font, const QColor& color, int maxLines = 1, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PopoverText)

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    void setColor(const QColor& color);
    [[nodiscard]] const QColor& color() const { return m_color; }
    // The lines as drawn at the current width, the last one cut if need be.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    [[nodiscard]] QStringList linesFor(qreal width) const;

    QString m_text;
    QColor m_color;
    int m_maxLines;
};
