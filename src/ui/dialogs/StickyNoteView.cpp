/*
 * Draws the note, maps clicks through its lean and keeps invisible Qt controls in step with the
 * drawing. The store holds the content: clicks and radio buttons write the handoff mode to it, and
 * its change signals lead back to contentChanged, which renews names, checked states, geometry and
 * picture. Painting, hit testing, size and control placement all take their rectangles from
 * layout(), so they agree. Hovering sets a new target for the tilt; the clock then calls tick,
 * which repaints and emits shapeChanged whenever the drawn angle changes.
 */
#include "ui/dialogs/StickyNoteView.h"

#include <cmath>

#include <QCheckBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>

#include "core/FocusSessionStore.h"
#include "ui/animation/AnimationClock.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SymbolGlyph.h"
#include "ui/kit/TextBlock.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::rgb;

namespace {

// Lengths in the note's upright coordinates. Padding on both sides leaves 270 - 28 = 242 for the
// rows.
constexpr qreal padding = 14;
constexpr qreal rowSpacing = 10;
constexpr qreal pickerWidth = 110;
constexpr qreal pickerHeight = 17;
constexpr qreal boxSize = 16;
constexpr qreal pinSize = 12;

QColor noteTop()
{
    return QuilbyTheme::notePaper();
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
// Reads on the yellow note as on the dark panels.
QColor focusRingColour()
{
    return rgb(10, 100, 220);
}

QFont headerFont()
{
    return QuilbyTheme::font(10, QFont::Bold);
}
QFont badgeFont()
{
    return QuilbyTheme::font(10, QFont::DemiBold);
}
QFont reasonFont()
{
    return QuilbyTheme::font(13, QFont::DemiBold);
}
QFont labelFont()
{
    return QuilbyTheme::font(10.5, QFont::Medium);
}
QFont segmentFont()
{
    return QuilbyTheme::font(10, QFont::Medium);
}
QFont checkFont()
{
    return QuilbyTheme::font(12, QFont::Bold);
}

const QString& pin()
{
    static const QString text = u"📌"_s;
    return text;
}

// Without a colour emoji font the pin would be an empty box; we draw our own then.
bool canShowEmoji()
{
    // Looked up once and kept for the life of the process, so fonts installed later are not
    // noticed.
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

// Each break or tab becomes one space, so a name with several lines still fits a row that is drawn
// as a single line.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
}

// A part of the note that the keyboard and assistive technology reach: it stands under
// the note's own drawing of that part and paints nothing itself.
template<typename Base> class StandIn final : public Base
{
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {}
};

template<typename Widget> Widget* standIn(Widget* widget)
{
    // Clicks go to the note, which maps them through its lean.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

// Centres one line of text vertically and cuts it with an ellipsis at the rectangle's width.
// drawText wants the baseline: with the centre at 20, a height of 12 and an ascent of 9 it lies at
// 20 - 6 + 9 = 23.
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
    : QWidget(parent), m_store(store), m_clock(clock), m_tilt(restingTilt, 0.05)
{
    setFixedWidth(viewWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    // Hovering is found from move events, which without tracking arrive only while a button is
    // held.
    setMouseTracking(true);
    // The view itself takes no focus; Tab goes to the radio buttons and the check box instead.
    setFocusPolicy(Qt::NoFocus);
    m_clientId = m_clock.addClient([this](TimePoint now) { return tick(now); });

    m_reasonLabel = standIn<QLabel>(new StandIn<QLabel>(this));
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_handoffPicker = standIn<QGroupBox>(new StandIn<QGroupBox>(u"On done:"_s, this));
    m_handoffPicker->setAccessibleName(u"On done:"_s);
    m_handoffPicker->setFocusPolicy(Qt::NoFocus);
    // Both options share the picker as parent, which makes them exclude each other and puts their
    // geometry in the picker's coordinates.
    m_quitOption = standIn<QRadioButton>(new StandIn<QRadioButton>(m_handoffPicker));
    m_hideOption = standIn<QRadioButton>(new StandIn<QRadioButton>(m_handoffPicker));
    m_checkBox = standIn<QCheckBox>(new StandIn<QCheckBox>(this));
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        QRadioButton& option = handoffOption(mode);
        // Named, not labelled: a label's "&" would turn into a keyboard mnemonic.
        option.setAccessibleName(shortLabel(mode));
        option.setFocusPolicy(Qt::TabFocus);
        option.installEventFilter(this);
        // Choosing one option also switches the other off, which fires toggled there too; only the
        // one going on may write to the store.
        connect(&option, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on)
                m_store.setHandoffMode(mode);
        });
    }
    m_checkBox->setFocusPolicy(Qt::TabFocus);
    m_checkBox->installEventFilter(this);
    // clicked comes from the user's activation and not from setChecked, so the setChecked calls in
    // checkOff do not start it again.
    connect(m_checkBox, &QCheckBox::clicked, this, [this] { checkOff(); });

    // Any of these can change a text, and the reason can change the note's height, so each one
    // renews everything.
    for (const auto signal : {&FocusSessionStore::tempAppNameChanged, &FocusSessionStore::tempReasonChanged,
                              &FocusSessionStore::handoffModeChanged, &FocusSessionStore::primaryAppNameChanged})
        connect(&store, signal, this, &StickyNoteView::contentChanged);
    contentChanged();
}

StickyNoteView::~StickyNoteView()
{
    // The clock's callback holds a bare pointer to this view, so it has to go before the view
    // does.
    m_clock.removeClient(m_clientId);
}

// Without an application name the line reads "APPROVED: APP" after the pin. The pin and the single
// space behind it are relied on by contentChanged and paintEvent, which cut them off again.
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

// Stacks the rows from top to bottom, with y as the running upper edge of the next row. It is
// computed afresh on each call from the store's present reason and the fonts, so nothing cached
// can go stale. The lean is left out; callers apply tiltTransform themselves.
StickyNoteView::Layout StickyNoteView::layout() const
{
    const qreal inner = noteWidth - 2 * padding;
    const qreal left = sideMargin + padding;
    Layout l;
    qreal y = topMargin + padding;

    const QFontMetricsF badge(badgeFont());
    // The additions leave 6 on the left and right of the badge's text and 2 above and below it.
    const QSizeF badgeSize(std::ceil(badge.horizontalAdvance(u"Active Pass"_s)) + 12, std::ceil(badge.height()) + 4);
    const qreal headerHeight = std::max(std::ceil(QFontMetricsF(headerFont()).height()), badgeSize.height());
    l.badge = QRectF(QPointF(left + inner - badgeSize.width(), y + (headerHeight - badgeSize.height()) / 2), badgeSize);
    // The header ends 8 before the badge, so a long application name is cut short instead of
    // running under it.
    l.header = QRectF(left, y, inner - badgeSize.width() - 8, headerHeight);
    y += headerHeight + rowSpacing;

    // The reason wraps, so its height varies and moves every row below it. paintEvent has to use
    // the same text, font and width, or the drawn text would not fit the space measured here.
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
    // The whole row is the click target, the text as well as the box.
    l.checkRow = QRectF(left, y, inner, checkHeight);
    l.box = QRectF(left, y + (checkHeight - boxSize) / 2, boxSize, boxSize);
    l.checkText = QRectF(l.box.right() + 8, y, inner - boxSize - 8, checkHeight);
    y += checkHeight + padding;

    // By now y includes the bottom padding and so is the note's lower edge; taking off topMargin
    // turns it into a height.
    l.note = QRectF(sideMargin, topMargin, noteWidth, y - topMargin);
    return l;
}

QSize StickyNoteView::sizeHint() const
{
    // Rounded up, so a fractional row height never cuts into the bottom margin kept for the
    // shadow.
    return {viewWidth, int(std::ceil(layout().note.bottom() + bottomMargin))};
}

// Turns the note about its own centre. Qt applies the last call to a point first: the centre moves
// to the origin, the turn happens there, and the first translate moves it back. The centre comes
// from the upright layout, so it stays put while the angle changes.
QTransform StickyNoteView::tiltTransform() const
{
    const QPointF centre = layout().note.center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(m_tilt.shown());
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// Splits the picker into two halves of 55: quit covers 0 to 55 from its left edge, hide 55 to 110.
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

// Serves as the panel's region and as the hover test, so both follow the lean as it is drawn at
// that moment.
QPainterPath StickyNoteView::surfaceShape() const
{
    return tiltTransform().map(KitStyle::roundedRect(layout().note, cornerRadius));
}

// Turns the pointer's position back by the present lean, then compares it with the upright
// rectangles. What lies outside the check row and both segments, such as the reason or the header,
// gives none.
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

QRadioButton& StickyNoteView::handoffOption(TempAppHandoffMode mode) const
{
    return mode == TempAppHandoffMode::quit ? *m_quitOption : *m_hideOption;
}

void StickyNoteView::contentChanged()
{
    QString title = headerText();
    // The pin is a picture, so it is left out of the spoken name. The space is tested after the
    // pin has gone, since C++17 evaluates the first remove before the second one's arguments: "📌
    // APPROVED: X" becomes " APPROVED: X", then "APPROVED: X".
    title.remove(pin()).remove(0, title.startsWith(u' ') ? 1 : 0);
    setAccessibleName(title);
    setAccessibleDescription(u"Active Pass"_s);
    m_reasonLabel->setText(m_store.tempReason());
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        // The store is the source here; without the blocker, checking an option would send the
        // mode straight back to it.
        const QSignalBlocker quiet(handoffOption(mode));
        handoffOption(mode).setChecked(m_store.handoffMode() == mode);
    }
    m_checkBox->setAccessibleName(checkOffText());
    updateGeometry();
    placeStandIns();
    update();
}

void StickyNoteView::placeStandIns()
{
    // Upright: the lean is a degree or so, and the stand-ins only say where each part is.
    const Layout l = layout();
    m_reasonLabel->setGeometry(l.reason.toAlignedRect());
    m_handoffPicker->setGeometry(l.picker.toAlignedRect());
    // The options are children of the picker, so its corner is subtracted: quit lands at 0, 0 and
    // hide at 55, 0.
    for (const TempAppHandoffMode mode : allTempAppHandoffModes)
        handoffOption(mode).setGeometry(segmentRect(l, mode).translated(-l.picker.topLeft()).toAlignedRect());
    m_checkBox->setGeometry(l.checkRow.toAlignedRect());
}

void StickyNoteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeStandIns();
}

// Focus alone is not enough: after a mouse press the flag is off, and the ring stays away until a
// key is pressed or Tab moves the focus.
bool StickyNoteView::showsFocusRing() const
{
    return m_keyboardNavigating && (m_quitOption->hasFocus() || m_hideOption->hasFocus() || m_checkBox->hasFocus());
}

std::optional<QRectF> StickyNoteView::focusedPart(const Layout& l) const
{
    if (m_quitOption->hasFocus())
        return segmentRect(l, TempAppHandoffMode::quit);
    if (m_hideOption->hasFocus())
        return segmentRect(l, TempAppHandoffMode::hide);
    if (m_checkBox->hasFocus())
        return l.checkRow;
    return std::nullopt;
}

// Watches the two options and the check box. They paint nothing, so the view has to repaint itself
// when their focus changes. The event is passed on, so keys still work the controls.
bool StickyNoteView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // The ring shows once the user moves with the keyboard, never for a click.
        m_keyboardNavigating = true;
        update();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons, such as the window becoming active, leave the flag as it was.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_keyboardNavigating = true;
        update();
        break;
    }
    case QEvent::FocusOut:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void StickyNoteView::checkOff()
{
    m_isChecked = true;
    m_checkBox->setChecked(true);
    update();
    // Every click completes on its own; the store ignores a pass that already ended.
    m_clock.after(completionDelay, this, [this] {
        // The box is cleared before the store is told, so whatever reacts to the completed pass
        // finds the note unticked.
        m_isChecked = false;
        m_checkBox->setChecked(false);
        update();
        m_store.completeTempAppPass();
    });
}

void StickyNoteView::setHovered(bool hovered)
{
    // Move events come in a stream; without this check each one would start the spring anew.
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    const double target = hovered ? 0.0 : restingTilt;
    // A hidden note, or a user who wants less motion, gets the final angle at once. Otherwise the
    // spring starts from the present angle and speed, so a pointer that leaves halfway turns the
    // motion round without a jump.
    if (!isVisible() || m_clock.prefersReducedMotion())
        m_tilt.snap(target);
    else
        m_tilt.animate(target, AnimationCurve::spring(0.25, 0.7), m_clock.now());
    // Needed after a snap as well: both calls leave the shown angle alone, and only refresh in
    // tick brings it up to date.
    m_clock.wake();
}

// Called by the clock. It returns the time of the next change worth drawing, or nothing once the
// tilt is at rest. shapeChanged goes out with each new angle because the outline turns too.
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
    m_keyboardNavigating = false;
    m_pressed = event->button() == Qt::LeftButton ? targetAt(event->position()) : Target::none;
    // Presses on the note itself drag the panel.
    event->setAccepted(m_pressed != Target::none);
}

void StickyNoteView::mouseMoveEvent(QMouseEvent* event)
{
    // Tests the tilted outline, not the window, so the transparent margin does not count as
    // hovering.
    setHovered(surfaceShape().contains(event->position()));
    // Left unaccepted so that the panel behind gets the move while it is being dragged.
    event->ignore();
}

void StickyNoteView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only if press and release hit the same target: pressing quit and letting go
    // over hide does nothing. Letting go of any button clears the stored target, so no old press
    // can be completed later.
    const Target pressed = std::exchange(m_pressed, Target::none);
    if (pressed == Target::none || event->button() != Qt::LeftButton || targetAt(event->position()) != pressed) {
        event->ignore();
        return;
    }
    // The picker's clicks go only to the store; the radio buttons follow when its signal reaches
    // contentChanged.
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
    // Once the pointer is outside the window no further move arrives, so the lean has to be
    // restored here.
    setHovered(false);
}

// Expects the painter to carry the tilt already and draws in upright coordinates.
void StickyNoteView::paintPicker(QPainter& painter, const Layout& l) const
{
    painter.setPen(Qt::NoPen);
    painter.fillPath(KitStyle::roundedRect(l.picker, 5), QuilbyTheme::noteInk(0.14));
    const QFontMetricsF metrics(segmentFont());
    painter.setFont(segmentFont());
    for (const TempAppHandoffMode mode : allTempAppHandoffModes) {
        const QRectF segment = segmentRect(l, mode);
        const bool selected = m_store.handoffMode() == mode;
        if (selected) {
            // The chosen segment's face is inset by 1.5 on each side, 52 by 14 out of 55 by 17, so
            // the track shows round it. The darker copy 0.6 lower goes first and remains visible
            // as a thin lower edge.
            const QRectF face = segment.adjusted(1.5, 1.5, -1.5, -1.5);
            painter.fillPath(KitStyle::roundedRect(face.translated(0, 0.6), 4), QuilbyTheme::noteInk(0.18));
            painter.fillPath(KitStyle::roundedRect(face, 4), rgb(255, 253, 240, 0.95));
        }
        painter.setPen(selected ? QuilbyTheme::noteInkStrong() : QuilbyTheme::noteInk(0.85));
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
    // From here on everything is given in layout()'s upright coordinates, and the painter tilts it
    // as one.
    painter.setTransform(tiltTransform());

    const QPainterPath note = KitStyle::roundedRect(l.note, cornerRadius);
    // Painted before the paper, which then covers the middle and leaves only the soft edge.
    m_shadow.paint(painter, note, 14, noteShadow(), QPointF(0, 8));
    QLinearGradient fill(l.note.topLeft(), l.note.bottomLeft());
    fill.setColorAt(0, noteTop());
    fill.setColorAt(1, noteBottom());
    painter.fillPath(note, fill);
    KitStyle::strokeInside(painter, l.note, cornerRadius, noteRim(), 1.2);

    // Header: the pin and the application, and the badge.
    QRectF header = l.header;
    QString headerLine = headerText();
    // The drawn pin takes 12 plus a gap of 3, and the text starts after that. The emoji is two
    // UTF-16 units, so mid drops three: the pair and the space.
    if (!canShowEmoji()) {
        paintSymbolGlyph(painter, QRectF(header.left(), header.center().y() - pinSize / 2, pinSize, pinSize),
                         SymbolGlyph::pushpin, QuilbyTheme::noteInk());
        header.setLeft(header.left() + pinSize + 3);
        headerLine = headerLine.mid(pin().size() + 1);
    }
    drawLine(painter, header, headerFont(), QuilbyTheme::noteInk(), headerLine);
    painter.fillPath(KitStyle::roundedRect(l.badge, 5), QuilbyTheme::noteInk(0.12));
    painter.setFont(badgeFont());
    painter.setPen(QuilbyTheme::noteInk());
    painter.drawText(l.badge, Qt::AlignCenter, u"Active Pass"_s);

    TextBlock(m_store.tempReason(), reasonFont())
        .paint(painter, l.reason.topLeft(), l.reason.width(), QuilbyTheme::noteInkStrong());

    drawLine(painter, l.onDone, labelFont(), QuilbyTheme::noteInk(), u"On done:"_s);
    paintPicker(painter, l);

    painter.fillRect(QRectF(l.note.left() + padding, l.dividerY - 0.5, l.note.width() - 2 * padding, 1),
                     QuilbyTheme::noteInk(0.18));

    paintSymbolGlyph(painter, l.box, m_isChecked ? SymbolGlyph::checkmarkSquareFill : SymbolGlyph::square,
                     m_isChecked ? QuilbyTheme::success() : QuilbyTheme::noteInk(), 1.15);
    drawLine(painter, l.checkText, checkFont(), QuilbyTheme::noteInkStrong(), checkOffText());

    // Drawn last, over the rest. The ring stands 3 outside the part at the sides and 2 above and
    // below, clear of its text.
    if (const std::optional<QRectF> part = focusedPart(l); part && showsFocusRing())
        KitStyle::strokeInside(painter, part->adjusted(-3, -2, 3, 2), 6, focusRingColour(), 1.5);
}
