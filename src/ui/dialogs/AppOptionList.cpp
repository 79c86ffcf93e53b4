#include "AppOptionList.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "AppIconCache.h"
#include "DialogStyle.h"
#include "QuilbyTheme.h"
#include "SymbolGlyph.h"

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
    return DialogStyle::font(13, selected ? QFont::DemiBold : QFont::Medium);
}

QFont idFont()
{
    return DialogStyle::monospacedFont(10);
}

QFont customFont()
{
    return DialogStyle::font(13, QFont::DemiBold);
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
}

} // namespace

AppOptionList::AppOptionList(AppIconCache& icons, QWidget* parent) : QWidget(parent), m_icons(icons)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppOptionList::setRows(QList<InstalledAppOption> options, const QString& selectedID,
                            std::optional<QString> customQuery)
{
    m_options = std::move(options);
    m_selectedID = selectedID;
    m_customQuery = std::move(customQuery);
    m_pressedRow = -1;
    updateGeometry();
    update();
}

QString AppOptionList::customRowText() const
{
    return m_customQuery ? u"Use custom app \""_s + *m_customQuery + u"\""_s : QString();
}

qreal AppOptionList::optionHeight() const
{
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
    return {200, int(last.bottom() + 1 + listPadding)};
}

int AppOptionList::rowAt(QPointF position) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (QRectF(rowRect(i)).contains(position))
            return i;
    }
    return -1;
}

void AppOptionList::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position()) : -1;
    event->setAccepted(m_pressedRow >= 0);
}

void AppOptionList::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = std::exchange(m_pressedRow, -1);
    if (pressed < 0 || event->button() != Qt::LeftButton || rowAt(event->position()) != pressed)
        return;
    if (pressed < m_options.size())
        Q_EMIT optionChosen(m_options.at(pressed));
    else
        Q_EMIT customChosen();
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
        if (i >= m_options.size()) {
            painter.fillPath(DialogStyle::roundedRect(row, 10), white(0.1));
            paintSymbolGlyph(painter, icon.adjusted(2, 2, -2, -2), SymbolGlyph::plusAppFill, Qt::white);
            const QFontMetricsF metrics(customFont());
            const qreal left = icon.right() + itemSpacing;
            painter.setFont(customFont());
            painter.setPen(white(0.95));
            painter.drawText(QPointF(left, row.center().y() - metrics.height() / 2 + metrics.ascent()),
                             metrics.elidedText(oneLine(customRowText()), Qt::ElideRight, inner.right() - left));
            continue;
        }
        const InstalledAppOption& option = m_options.at(i);
        const bool selected = option.id == m_selectedID;
        if (selected)
            painter.fillPath(DialogStyle::roundedRect(row, 10), white(0.12));
        m_icons.paint(painter, icon, option.id, option.path);

        const qreal checkSize = 14;
        const qreal textLeft = icon.right() + itemSpacing;
        const qreal textRight = inner.right() - (selected ? checkSize + itemSpacing : 0);
        const QFontMetricsF nameMetrics(nameFont(selected));
        const qreal textTop = row.center().y() - (nameMetrics.height() + 1 + idMetrics.height()) / 2;
        painter.setFont(nameFont(selected));
        painter.setPen(white(0.95));
        painter.drawText(QPointF(textLeft, textTop + nameMetrics.ascent()),
                         nameMetrics.elidedText(oneLine(option.name), Qt::ElideRight, textRight - textLeft));
        painter.setFont(idFont());
        painter.setPen(DialogStyle::tertiaryText());
        painter.drawText(QPointF(textLeft, textTop + nameMetrics.height() + 1 + idMetrics.ascent()),
                         idMetrics.elidedText(oneLine(option.id), Qt::ElideRight, textRight - textLeft));
        if (selected)
            paintSymbolGlyph(painter,
                             QRectF(inner.right() - checkSize, row.center().y() - checkSize / 2, checkSize, checkSize),
                             SymbolGlyph::checkmarkCircleFill, Qt::white);
    }
}
