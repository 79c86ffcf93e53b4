#include "StickyNoteView.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "AnimationClock.h"
#include "DialogStyle.h"
#include "FocusSessionStore.h"
#include "MotionPreference.h"
#include "QuilbyTheme.h"
#include "SymbolGlyph.h"
#include "TextBlock.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::rgb;

namespace {

constexpr qreal padding = 14;
constexpr qreal rowSpacing = 10;
constexpr qreal pickerWidth = 110;
constexpr qreal pickerHeight = 17;
constexpr qreal boxSize = 16;
constexpr qreal pinSize = 12;

QColor noteTop()
{
    return rgb(254, 240, 138);
}
QColor noteBottom()
{
    return rgb(253, 224, 71);
}
QColor noteRim()
{
    return rgb(252, 211, 77);
}
QColor noteShadow()
{
    return rgb(161, 98, 7, 0.28);
}
QColor ink(qreal opacity = 1.0)
{
    return rgb(120, 53, 15, opacity);
}
QColor darkInk()
{
    return rgb(69, 26, 3);
}
QColor tickGreen()
{
    return rgb(53, 164, 92);
}

QFont headerFont()
{
    return DialogStyle::font(10, QFont::Bold);
}
QFont badgeFont()
{
    return DialogStyle::font(10, QFont::DemiBold);
}
QFont reasonFont()
{
    return DialogStyle::font(13, QFont::DemiBold);
}
QFont labelFont()
{
    return DialogStyle::font(10.5, QFont::Medium);
}
QFont segmentFont()
{
    return DialogStyle::font(10, QFont::Medium);
}
QFont checkFont()
{
    return DialogStyle::font(12, QFont::Bold);
}

const QString& pin()
{
    static const QString text = u"📌"_s;
    return text;
}

// Without a colour emoji font the pin would be an empty box; we draw our own then.
bool canShowEmoji()
{
    static const bool can = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : {u"Noto Color Emoji"_s, u"Twemoji"_s, u"JoyPixels"_s, u"OpenMoji"_s,
                                      u"Apple Color Emoji"_s, u"Segoe UI Emoji"_s, u"EmojiOne"_s}) {
            if (families.contains(family, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }();
    return can;
}

QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
}

void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(rect.left(), rect.center().y() - metrics.height() / 2 + metrics.ascent()),
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

StickyNoteView::StickyNoteView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_reduceMotion(MotionPreference::desktopPrefersReducedMotion()),
      m_tilt(restingTilt, 0.05)
{
    setFixedWidth(viewWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    m_clientId = m_clock.addClient([this](TimePoint now) { return tick(now); });

    for (const auto signal : {&FocusSessionStore::tempAppNameChanged, &FocusSessionStore::tempReasonChanged,
                              &FocusSessionStore::handoffModeChanged, &FocusSessionStore::primaryAppNameChanged})
        connect(&store, signal, this, &StickyNoteView::contentChanged);
    contentChanged();
}

StickyNoteView::~StickyNoteView()
{
    m_clock.removeClient(m_clientId);
}

QString StickyNoteView::headerText() const
{
    const QString app = m_store.tempAppName() ? oneLine(m_store.tempAppName()->toUpper()) : u"APP"_s;
    return pin() + u" APPROVED: "_s + app;
}

QString StickyNoteView::checkOffText() const
{
    const QString action = m_store.handoffMode() == TempAppHandoffMode::hide ? u"Hide"_s : u"Quit"_s;
    return u"Done — "_s + action + u" & Return to "_s + oneLine(m_store.primaryAppName());
}

StickyNoteView::Layout StickyNoteView::layout() const
{
    const qreal noteWidth = viewWidth - 2 * margin;
    const qreal inner = noteWidth - 2 * padding;
    const qreal left = margin + padding;
    Layout l;
    qreal y = margin + padding;

    const QFontMetricsF badge(badgeFont());
    const QSizeF badgeSize(std::ceil(badge.horizontalAdvance(u"Active Pass"_s)) + 12, std::ceil(badge.height()) + 4);
    const qreal headerHeight = std::max(std::ceil(QFontMetricsF(headerFont()).height()), badgeSize.height());
    l.badge = QRectF(QPointF(left + inner - badgeSize.width(), y + (headerHeight - badgeSize.height()) / 2), badgeSize);
    l.header = QRectF(left, y, inner - badgeSize.width() - 8, headerHeight);
    y += headerHeight + rowSpacing;

    TextBlock reason(m_store.tempReason(), reasonFont());
    const qreal reasonHeight = reason.heightForWidth(inner);
    l.reason = QRectF(left, y, inner, reasonHeight);
    y += reasonHeight + rowSpacing;

    const QFontMetricsF label(labelFont());
    const qreal pickerRowHeight = std::max(std::ceil(label.height()), pickerHeight);
    const qreal labelWidth = std::ceil(label.horizontalAdvance(u"On done:"_s));
    l.onDone = QRectF(left, y, labelWidth, pickerRowHeight);
    l.picker = QRectF(left + labelWidth + 6, y + (pickerRowHeight - pickerHeight) / 2, pickerWidth, pickerHeight);
    y += pickerRowHeight + rowSpacing;

    l.dividerY = y + 0.5;
    y += 1 + rowSpacing;

    const qreal checkHeight = std::max(boxSize, std::ceil(QFontMetricsF(checkFont()).height()));
    l.checkRow = QRectF(left, y, inner, checkHeight);
    l.box = QRectF(left, y + (checkHeight - boxSize) / 2, boxSize, boxSize);
    l.checkText = QRectF(l.box.right() + 8, y, inner - boxSize - 8, checkHeight);
    y += checkHeight + padding;

    l.note = QRectF(margin, margin, noteWidth, y - margin);
    return l;
}

QSize StickyNoteView::sizeHint() const
{
    return {viewWidth, int(std::ceil(layout().note.bottom() + margin))};
}

QTransform StickyNoteView::tiltTransform() const
{
    const QPointF centre = layout().note.center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(m_tilt.shown());
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

QRectF StickyNoteView::segmentRect(const Layout& l, TempAppHandoffMode mode) const
{
    const qreal half = l.picker.width() / 2;
    return QRectF(l.picker.left() + (mode == TempAppHandoffMode::quit ? 0 : half), l.picker.top(), half,
                  l.picker.height());
}

QPointF StickyNoteView::checkBoxCentre() const
{
    return tiltTransform().map(layout().box.center());
}

QPointF StickyNoteView::segmentCentre(TempAppHandoffMode mode) const
{
    return tiltTransform().map(segmentRect(layout(), mode).center());
}

QPainterPath StickyNoteView::surfaceShape() const
{
    return tiltTransform().map(DialogStyle::roundedRect(layout().note, cornerRadius));
}

StickyNoteView::Target StickyNoteView::targetAt(QPointF position) const
{
    const Layout l = layout();
    const QPointF upright = tiltTransform().inverted().map(position);
    if (l.checkRow.contains(upright))
        return Target::checkOff;
    if (segmentRect(l, TempAppHandoffMode::quit).contains(upright))
        return Target::quit;
    if (segmentRect(l, TempAppHandoffMode::hide).contains(upright))
        return Target::hide;
    return Target::none;
}

void StickyNoteView::contentChanged()
{
    updateGeometry();
    update();
}

void StickyNoteView::checkOff()
{
    m_isChecked = true;
    update();
    // Every click completes on its own; the store ignores a pass that already ended.
    m_clock.after(completionDelay, this, [this] {
        m_isChecked = false;
        update();
        m_store.completeTempAppPass();
    });
}

void StickyNoteView::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    const double target = hovered ? 0.0 : restingTilt;
    if (m_reduceMotion || !isVisible())
        m_tilt.snap(target);
    else
        m_tilt.animate(target, AnimationCurve::spring(0.25, 0.7), m_clock.now());
    m_clock.wake();
}

std::optional<StickyNoteView::TimePoint> StickyNoteView::tick(TimePoint now)
{
    if (m_tilt.refresh(now)) {
        update();
        Q_EMIT shapeChanged();
    }
    return m_tilt.nextVisibleChange(now);
}

void StickyNoteView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? targetAt(event->position()) : Target::none;
    // Presses on the note itself drag the panel.
    event->setAccepted(m_pressed != Target::none);
}

void StickyNoteView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(surfaceShape().contains(event->position()));
    event->ignore();
}

void StickyNoteView::mouseReleaseEvent(QMouseEvent* event)
{
    const Target pressed = std::exchange(m_pressed, Target::none);
    if (pressed == Target::none || event->button() != Qt::LeftButton || targetAt(event->position()) != pressed) {
        event->ignore();
        return;
    }
    switch (pressed) {
    case Target::quit:
        m_store.setHandoffMode(TempAppHandoffMode::quit);
        break;
    case Target::hide:
        m_store.setHandoffMode(TempAppHandoffMode::hide);
        break;
    case Target::checkOff:
        checkOff();
        break;
    case Target::none:
        break;
    }
}

void StickyNoteView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void StickyNoteView::paintPicker(QPainter& painter, const Layout& l) const
{
    painter.setPen(Qt::NoPen);
    painter.fillPath(DialogStyle::roundedRect(l.picker, 5), ink(0.14));
    const QFontMetricsF metrics(segmentFont());
    painter.setFont(segmentFont());
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        const QRectF segment = segmentRect(l, mode);
        const bool selected = m_store.handoffMode() == mode;
        if (selected) {
            const QRectF face = segment.adjusted(1.5, 1.5, -1.5, -1.5);
            painter.fillPath(DialogStyle::roundedRect(face.translated(0, 0.6), 4), ink(0.18));
            painter.fillPath(DialogStyle::roundedRect(face, 4), rgb(255, 253, 240, 0.95));
        }
        painter.setPen(selected ? darkInk() : ink(0.85));
        const QString label = shortLabel(mode);
        painter.drawText(QPointF(segment.center().x() - metrics.horizontalAdvance(label) / 2,
                                 segment.center().y() - metrics.height() / 2 + metrics.ascent()),
                         label);
    }
}

void StickyNoteView::paintEvent(QPaintEvent* /*event*/)
{
    const Layout l = layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(tiltTransform());

    const QPainterPath note = DialogStyle::roundedRect(l.note, cornerRadius);
    m_shadow.paint(painter, note, 14, noteShadow(), QPointF(0, 8));
    QLinearGradient fill(l.note.topLeft(), l.note.bottomLeft());
    fill.setColorAt(0, noteTop());
    fill.setColorAt(1, noteBottom());
    painter.fillPath(note, fill);
    DialogStyle::strokeInside(painter, l.note, cornerRadius, noteRim(), 1.2);

    // Header: the pin and the application, and the badge.
    QRectF header = l.header;
    QString headerLine = headerText();
    if (!canShowEmoji()) {
        paintSymbolGlyph(painter, QRectF(header.left(), header.center().y() - pinSize / 2, pinSize, pinSize),
                         SymbolGlyph::pushpin, ink());
        header.setLeft(header.left() + pinSize + 3);
        headerLine = headerLine.mid(pin().size() + 1);
    }
    drawLine(painter, header, headerFont(), ink(), headerLine);
    painter.fillPath(DialogStyle::roundedRect(l.badge, 5), ink(0.12));
    painter.setFont(badgeFont());
    painter.setPen(ink());
    painter.drawText(l.badge, Qt::AlignCenter, u"Active Pass"_s);

    TextBlock(m_store.tempReason(), reasonFont()).paint(painter, l.reason.topLeft(), l.reason.width(), darkInk());

    drawLine(painter, l.onDone, labelFont(), ink(), u"On done:"_s);
    paintPicker(painter, l);

    painter.fillRect(QRectF(l.note.left() + padding, l.dividerY - 0.5, l.note.width() - 2 * padding, 1), ink(0.18));

    paintSymbolGlyph(painter, l.box, m_isChecked ? SymbolGlyph::checkmarkSquareFill : SymbolGlyph::square,
                     m_isChecked ? tickGreen() : ink(), 1.15);
    drawLine(painter, l.checkText, checkFont(), darkInk(), checkOffText());
}
