#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right at their ideal sizes, starting a new line as soon as
// the next item would cross the right edge. A line never starts with a gap, and an item
// wider than the whole width sits alone on its line, overflowing to the right. spacing
// separates neighbours in a line and the lines themselves.
class WrappingFlowLayout final : public QLayout
{
    Q_OBJECT

public:
    // The width measured against when none is offered.
    static constexpr int openWidth = 500;

    explicit WrappingFlowLayout(int spacing, QWidget* parent = nullptr);
    ~WrappingFlowLayout() override;
    Q_DISABLE_COPY_MOVE(WrappingFlowLayout)

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Walks the items across a line of width, placing them when place is set; returns
    // the height used.
    int walk(const QRect& area, bool place) const;

    QList<QLayoutItem*> m_items;
};
