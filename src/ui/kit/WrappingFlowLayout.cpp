/*
 * Arranges items in lines that break at the available width. Measuring and placing share walk(),
 * so the height promised by heightForWidth() matches what setGeometry() lays out at the same
 * width. The layout owns its items from addItem() until takeAt() hands one back, and changes to
 * the list call invalidate() so that sizes are worked out anew.
 */
#include "ui/kit/WrappingFlowLayout.h"

#include <algorithm>

WrappingFlowLayout::WrappingFlowLayout(int spacing, QWidget* parent) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

WrappingFlowLayout::~WrappingFlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int WrappingFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* WrappingFlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must be
    // answered, not asserted.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* WrappingFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations WrappingFlowLayout::expandingDirections() const
{
    return {};
}

int WrappingFlowLayout::walk(const QRect& area, bool place) const
{
    const int gap = spacing();
    int x = area.left();
    int y = area.top();
    int lineHeight = 0;
    bool any = false;
    for (QLayoutItem* item : m_items) {
        // Items that are empty, such as those of hidden widgets, take neither room nor a gap.
        if (item->isEmpty())
            continue;
        any = true;
        const QSize size = item->sizeHint();
        // The first test keeps an item that is too wide from breaking an empty line. With a width
        // of 130, a gap of 10 and items 60 wide, the second ends at exactly 130 and stays; the
        // third would start at 140 and moves down.
        if (x > area.left() && x + size.width() > area.left() + area.width()) {
            x = area.left();
            y += lineHeight + gap;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    // The last line adds its height without a gap after it.
    return any ? y + lineHeight - area.top() : 0;
}

int WrappingFlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return walk(QRect(0, 0, inner, 0), false) + margins.top() + margins.bottom();
}

QSize WrappingFlowLayout::sizeHint() const
{
    return {openWidth, heightForWidth(openWidth)};
}

QSize WrappingFlowLayout::minimumSize() const
{
    // No minimum width: an item wider than the space overflows instead of widening the form.
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void WrappingFlowLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that contentsRect() reads, so it must run first.
    QLayout::setGeometry(rect);
    walk(contentsRect(), true);
}
