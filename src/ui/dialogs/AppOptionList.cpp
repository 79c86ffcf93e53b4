/*
 * Lays out, paints and operates the rows of the application list without a widget per row. Every
 * position comes from rowRect(), which painting, hit testing, the size hint and scrolling share,
 * so they agree on where a row is. Rows are numbered with the options first and the optional
 * custom row last. Mouse, keyboard and assistive technology all end in chooseRow(), which only
 * emits a signal; the receiver makes the choice and supplies new rows through setRows().
 */
#include "ui/dialogs/AppOptionList.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/dialogs/AppIconCache.h"
#include "ui/dialogs/AppOptionListAccessible.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SymbolGlyph.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

constexpr qreal listPadding = 6;
constexpr qreal rowSpacing = 3;
constexpr qreal iconSize = 24;
constexpr qreal rowPaddingX = 10;
constexpr qreal optionPaddingY = 7;
constexpr qreal customPaddingY = 8;
constexpr qreal itemSpacing = 10;

QFont nameFont(bool selected)
{
    return QuilbyTheme::font(13, selected ? QFont::DemiBold : QFont::Medium);
}

QFont idFont()
{
    return QuilbyTheme::monospacedFont(10);
}

QFont customFont()
{
    return QuilbyTheme::font(13, QFont::DemiBold);
}

QString oneLine(QString text)
{
    // Each line break or tab becomes one space, as every text is painted on a single line.
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
}

} // namespace

AppOptionList::AppOptionList(AppIconCache& icons, QWidget* parent) : QWidget(parent), m_icons(icons)
{
    // Comes before setAccessibleName, which can already make Qt ask for this widget's accessible
    // interface.
    AppOptionListAccessible::install();
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(u"Applications"_s);
}

void AppOptionList::setRows(QList<InstalledAppOption> options, const QString& selectedID,
                            std::optional<QString> customQuery)
{
    m_options = std::move(options);
    m_selectedID = selectedID;
    m_customQuery = std::move(customQuery);
    // Both indexes refer to the old rows. Without the reset, a press begun before the change could
    // choose a different application on release.
    m_pressedRow = -1;
    m_highlighted = -1;
    updateGeometry();
    update();
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

void AppOptionList::moveHighlight(int delta)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    // With five rows and no highlight, Down starts from -1 and lands on 0, while Up starts from 5
    // and lands on 4.
    const int from = m_highlighted < 0 ? (delta > 0 ? -1 : rows) : m_highlighted;
    const int to = std::clamp(from + delta, 0, rows - 1);
    // At either end the clamp gives back the same row, and nothing is announced again.
    if (to == m_highlighted)
        return;
    m_highlighted = to;
    update();
    Q_EMIT highlightMoved(to);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(to);
    QAccessible::updateAccessibility(&focus);
}

bool AppOptionList::chooseHighlighted()
{
    if (m_highlighted < 0 || m_highlighted >= rowCount())
        return false;
    chooseRow(m_highlighted);
    return true;
}

void AppOptionList::chooseRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // With three options, rows 0 to 2 are applications and row 3, if present, is the custom one.
    if (row < m_options.size()) {
        const InstalledAppOption chosen = m_options.at(row);
        Q_EMIT optionChosen(chosen);
    } else {
        Q_EMIT customChosen();
    }
}

QString AppOptionList::rowName(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return row < m_options.size() ? m_options.at(row).name : customRowText();
}

QString AppOptionList::rowDescription(int row) const
{
    return row >= 0 && row < m_options.size() ? m_options.at(row).id : QString();
}

bool AppOptionList::isRowSelected(int row) const
{
    // The custom row has no identifier to compare and is never reported as selected.
    return row >= 0 && row < m_options.size() && m_options.at(row).id == m_selectedID;
}

QString AppOptionList::customRowText() const
{
    return m_customQuery ? u"Use custom app \""_s + *m_customQuery + u"\""_s : QString();
}

qreal AppOptionList::optionHeight() const
{
    // Measured with the bolder font for every row, so the height does not depend on which one is
    // selected. Lines of 16 and 12 with the 1 point gap make 29, and the padding brings the row to
    // 43.
    const qreal text = QFontMetricsF(nameFont(true)).height() + 1 + QFontMetricsF(idFont()).height();
    return std::ceil(std::max(iconSize, text) + 2 * optionPaddingY);
}

qreal AppOptionList::customHeight() const
{
    return std::ceil(std::max(iconSize, QFontMetricsF(customFont()).height()) + 2 * customPaddingY);
}

int AppOptionList::rowCount() const
{
    return int(m_options.size()) + (m_customQuery ? 1 : 0);
}

QRect AppOptionList::rowRect(int index) const
{
    // Multiplying by the option height is enough because the custom row, the only one of another
    // height, is last. With rows 43 high, row 2 starts at 6 + 2 * 46 = 98.
    const qreal top = listPadding + index * (optionHeight() + rowSpacing);
    const qreal height = index < m_options.size() ? optionHeight() : customHeight();
    return QRectF(listPadding, top, width() - 2 * listPadding, height).toRect();
}

QSize AppOptionList::sizeHint() const
{
    const int rows = rowCount();
    if (rows == 0)
        return {200, int(2 * listPadding)};
    const QRect last = rowRect(rows - 1);
    // QRect::bottom() is the last line inside the rectangle, hence the 1: a last row at 98 and 43
    // high has its bottom at 140, giving a height of 147.
    return {200, int(last.bottom() + 1 + listPadding)};
}

int AppOptionList::rowAt(QPointF position) const
{
    for (int i = 0; i < rowCount(); ++i) {
        // The gaps between rows and the padding around them belong to no row and end in -1.
        if (QRectF(rowRect(i)).contains(position))
            return i;
    }
    return -1;
}

void AppOptionList::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position()) : -1;
    // A press that hits no row is left unaccepted, so Qt offers it to the parent widget.
    event->setAccepted(m_pressedRow >= 0);
}

void AppOptionList::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before choosing, since the choice can replace the rows. A click counts only if it
    // ends on the row where it began.
    const int pressed = std::exchange(m_pressedRow, -1);
    if (pressed < 0 || event->button() != Qt::LeftButton || rowAt(event->position()) != pressed)
        return;
    chooseRow(pressed);
}

void AppOptionList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF idMetrics(idFont());
    for (int i = 0; i < rowCount(); ++i) {
        const QRectF row(rowRect(i));
        if (!event->rect().intersects(row.toAlignedRect()))
            continue; // off screen: neither painted nor its icon loaded
        const QRectF inner = row.adjusted(rowPaddingX, 0, -rowPaddingX, 0);
        const QRectF icon(inner.left(), row.center().y() - iconSize / 2, iconSize, iconSize);
        // Painted first, so the fill of a selected or custom row lies over it and both remain
        // noticeable.
        if (i == m_highlighted)
            painter.fillPath(KitStyle::roundedRect(row, 10), white(0.08));
        if (i >= m_options.size()) {
            painter.fillPath(KitStyle::roundedRect(row, 10), white(0.1));
            paintSymbolGlyph(painter, icon.adjusted(2, 2, -2, -2), SymbolGlyph::plusAppFill, Qt::white);
            const QFontMetricsF metrics(customFont());
            const qreal left = icon.right() + itemSpacing;
            painter.setFont(customFont());
            painter.setPen(white(0.95));
            // The point given to drawText is the baseline: for a centre at 50, a height of 16 and
            // an ascent of 12 it is 54.
            painter.drawText(QPointF(left, row.center().y() - metrics.height() / 2 + metrics.ascent()),
                             metrics.elidedText(oneLine(customRowText()), Qt::ElideRight, inner.right() - left));
            continue;
        }
        const InstalledAppOption& option = m_options.at(i);
        const bool selected = option.id == m_selectedID;
        if (selected)
            painter.fillPath(KitStyle::roundedRect(row, 10), white(0.12));
        m_icons.paint(painter, icon, option.id, option.path);

        const qreal checkSize = 14;
        const qreal textLeft = icon.right() + itemSpacing;
        // A selected row ends its text 24 points earlier, 14 for the check mark and 10 for the
        // gap.
        const qreal textRight = inner.right() - (selected ? checkSize + itemSpacing : 0);
        const QFontMetricsF nameMetrics(nameFont(selected));
        // Name, 1 point gap and identifier are centred as one block; heights of 16 and 12 start it
        // 14.5 above the row's centre.
        const qreal textTop = row.center().y() - (nameMetrics.height() + 1 + idMetrics.height()) / 2;
        painter.setFont(nameFont(selected));
        painter.setPen(white(0.95));
        painter.drawText(QPointF(textLeft, textTop + nameMetrics.ascent()),
                         nameMetrics.elidedText(oneLine(option.name), Qt::ElideRight, textRight - textLeft));
        painter.setFont(idFont());
        painter.setPen(QuilbyTheme::labelTertiary());
        painter.drawText(QPointF(textLeft, textTop + nameMetrics.height() + 1 + idMetrics.ascent()),
                         idMetrics.elidedText(oneLine(option.id), Qt::ElideRight, textRight - textLeft));
        if (selected)
            paintSymbolGlyph(painter,
                             QRectF(inner.right() - checkSize, row.center().y() - checkSize / 2, checkSize, checkSize),
                             SymbolGlyph::checkmarkCircleFill, Qt::white);
    }
}
