/*
 * Builds the approval form and keeps it in step with the store. Store signals refresh the texts,
 * which in turn lay out the footer again, while edits to the reason field switch the allow button.
 * Buttons and keys end in submit() or cancel(), which empty the field before they call the store.
 * Showing the view, or a new pending application while it is visible, goes through startOver(),
 * which clears the field and focuses it after a delay.
 */
#include "ui/dialogs/AppApprovalModalView.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "ui/animation/AnimationClock.h"
#include "ui/kit/FieldFrame.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SidewaysWheel.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

constexpr int contentMargin = 22;
constexpr int footerSpacing = 8;

// Falls back to a neutral phrase while nothing is pending, so the question still reads as a
// sentence.
QString pendingName(const FocusSessionStore& store)
{
    return store.pendingAppName().value_or(u"this app"_s);
}

PaintedButton::Look presetLook()
{
    PaintedButton::Look look;
    look.font = QuilbyTheme::font(11);
    look.foreground = white(0.85);
    look.fill = white(0.1);
    look.rim = white(0.12);
    look.rimWidth = 0.8;
    look.radius = 5;
    look.padding = QMarginsF(8, 3, 8, 3);
    return look;
}

} // namespace

// The widget pointers have no initial value, so each one has to be assigned before updateTexts()
// and updateAllowButton() run at the end. The store's signals are connected late for the same
// reason.
AppApprovalModalView::AppApprovalModalView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_presets(defaultPresets())
{
    setFixedWidth(viewWidth);
    setMinimumHeight(minimumViewHeight);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    column->setSpacing(14);

    // Header: the badge and the question, and the close button in the top corner.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    PillLabel::Look badgeLook;
    badgeLook.font = QuilbyTheme::font(10, QFont::Bold);
    badgeLook.foreground = QuilbyTheme::systemOrange();
    badgeLook.fill = QuilbyTheme::systemOrange(0.18);
    badgeLook.padding = QMarginsF(8, 3, 8, 3);
    titles->addWidget(new PillLabel(u"APP GUARDRAIL CHECK"_s, badgeLook, this), 0, Qt::AlignLeft);
    m_question = new WrappedTextLabel(QuilbyTheme::font(17, QFont::Bold), white(0.95), this);
    titles->addWidget(m_question);
    header->addLayout(titles, 1);
    PaintedButton::Look closeLook;
    closeLook.foreground = QuilbyTheme::labelSecondary();
    closeLook.glyph = SymbolGlyph::xmark;
    closeLook.glyphSize = 11;
    closeLook.glyphWeight = 1.3;
    closeLook.padding = QMarginsF(6, 6, 6, 6);
    closeLook.radius = -1;
    m_closeButton = new PaintedButton({}, closeLook, this);
    m_closeButton->setAccessibleName(u"Close"_s);
    header->addWidget(m_closeButton, 0, Qt::AlignTop);
    column->addLayout(header);

    m_explanation = new WrappedTextLabel(QuilbyTheme::font(12.5), QuilbyTheme::labelSecondary(), this);
    column->addWidget(m_explanation);

    // The reason: caption, field and presets.
    auto* reason = new QVBoxLayout;
    reason->setSpacing(8);
    reason->addWidget(KitStyle::label(u"CONCRETE REASON"_s, QuilbyTheme::font(10.5, QFont::Bold),
                                      QuilbyTheme::labelSecondary(), this));
    auto* reasonFrame = new FieldFrame(FieldFrame::Style::bordered, 6, QMargins(8, 5, 8, 5), this);
    m_reasonField = new PlainTextField(u"e.g., Check docs or test local build"_s, QuilbyTheme::font(13), reasonFrame);
    reasonFrame->row().addWidget(m_reasonField);
    reason->addWidget(reasonFrame);

    // Created without a parent because the scroll area takes ownership in setWidget().
    auto* presetRow = new QWidget;
    presetRow->setAttribute(Qt::WA_TranslucentBackground);
    auto* presetLayout = new QHBoxLayout(presetRow);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    presetLayout->setSpacing(6);
    for (const QString& preset : std::as_const(m_presets)) {
        auto* button = new PaintedButton(preset, presetLook(), presetRow);
        // The text is captured by value, so a later click does not depend on the loop's reference.
        connect(button, &PaintedButton::clicked, this, [this, preset] { pickPreset(preset); });
        presetLayout->addWidget(button);
        m_presetButtons << button;
    }
    // The scroll area does not resize its widget by default, so the row must have its full size
    // before it is handed over.
    presetRow->adjustSize();
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(presetRow);
    // Has to come after setWidget(), which switches the row's background filling on.
    presetRow->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setAutoFillBackground(false);
    // Exactly as high as the row, so with both scroll bars off the presets can only move sideways.
    scroller->setFixedHeight(presetRow->sizeHint().height());
    scroller->setFocusPolicy(Qt::NoFocus);
    // As an event filter it sees the viewport's events before the viewport does.
    scroller->viewport()->installEventFilter(new SidewaysWheel(*scroller));
    reason->addWidget(scroller);
    column->addLayout(reason);

    // Takes up spare height, so the footer stays at the bottom when the content is shorter than
    // the minimum height.
    column->addSpacerItem(new QSpacerItem(0, 4, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Footer: the evaluator, then stay or allow. Both buttons always read in full; when the
    // three do not fit in one row, the evaluator takes a row of its own above the buttons.
    auto* footer = new QVBoxLayout;
    footer->setSpacing(8);
    // Starts out empty; layOutFooter() moves the evaluator here when one row is too narrow.
    m_evaluatorRow = new QHBoxLayout;
    footer->addLayout(m_evaluatorRow);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(footerSpacing);
    m_evaluator = KitStyle::label({}, QuilbyTheme::font(11), QuilbyTheme::labelTertiary(), this);
    m_buttonRow->addWidget(m_evaluator);
    // Keeps the buttons at the right edge, with or without the evaluator in front of them.
    m_buttonRow->addStretch(1);
    PaintedButton::Look stayLook;
    stayLook.font = QuilbyTheme::font(13);
    stayLook.foreground = white(0.92);
    stayLook.fill = white(0.16);
    stayLook.rim = white(0.1);
    stayLook.rimWidth = 0.8;
    stayLook.radius = 6;
    stayLook.padding = QMarginsF(12, 4, 12, 4);
    // The label stays empty until updateTexts() fills in the primary application's name.
    m_stayButton = new PaintedButton({}, stayLook, this);
    m_buttonRow->addWidget(m_stayButton);
    PaintedButton::Look allowLook = stayLook;
    allowLook.font = QuilbyTheme::font(13, QFont::Medium);
    allowLook.foreground = Qt::black;
    allowLook.fill = QColor(Qt::white);
    allowLook.rim = Qt::NoBrush;
    allowLook.rimWidth = 0;
    m_allowButton = new PaintedButton(u"Allow & Pin Sticky Note"_s, allowLook, this);
    m_buttonRow->addWidget(m_allowButton);
    footer->addLayout(m_buttonRow);
    column->addLayout(footer);

    // The keyboard starts at the reason field, goes through the presets to stay and allow,
    // and reaches the close button last.
    QWidget* previous = m_reasonField;
    for (PaintedButton* preset : std::as_const(m_presetButtons)) {
        setTabOrder(previous, preset);
        previous = preset;
    }
    setTabOrder(previous, m_stayButton);
    setTabOrder(m_stayButton, m_allowButton);
    setTabOrder(m_allowButton, m_closeButton);

    connect(m_closeButton, &PaintedButton::clicked, this, &AppApprovalModalView::cancel);
    connect(m_stayButton, &PaintedButton::clicked, this, &AppApprovalModalView::cancel);
    connect(m_allowButton, &PaintedButton::clicked, this, &AppApprovalModalView::submit);
    connect(m_reasonField, &QLineEdit::textChanged, this, &AppApprovalModalView::updateAllowButton);

    // While the view is hidden only the texts change, since showEvent() starts the form over
    // anyway.
    connect(&store, &FocusSessionStore::pendingAppNameChanged, this, [this] {
        updateTexts();
        if (isVisible())
            startOver();
    });
    connect(&store, &FocusSessionStore::primaryAppNameChanged, this, &AppApprovalModalView::updateTexts);
    connect(&store, &FocusSessionStore::aiBackendChanged, this, &AppApprovalModalView::updateTexts);
    updateTexts();
    updateAllowButton();
}

QStringList AppApprovalModalView::defaultPresets()
{
    return {u"Check documentation or reference"_s, u"Test local build & inspect logs"_s,
            u"Quick team message or PR review"_s};
}

QString AppApprovalModalView::reasonText() const
{
    return m_reasonField->text();
}

bool AppApprovalModalView::isInputFocused() const
{
    return m_reasonField->hasFocus();
}

QString AppApprovalModalView::question() const
{
    return m_question->text();
}

QString AppApprovalModalView::explanation() const
{
    return m_explanation->text();
}

QString AppApprovalModalView::evaluatorText() const
{
    return m_evaluator->text();
}

// Reads both names and the backend afresh, so one method can serve three signals and the
// constructor. The footer comes last because its layout depends on the new label widths.
void AppApprovalModalView::updateTexts()
{
    const QString app = pendingName(m_store);
    const QString primary = m_store.primaryAppName();
    m_question->setText(u"Why do you need to open "_s + app + u"?"_s);

    // The two names are bold; they are inserted as they are, never read as markup.
    const QString first = u"Your primary focus app is "_s;
    const QString second = u". State a concrete reason to temporarily allow "_s;
    const QString last = u". A sticky note will stay pinned until you check it off."_s;
    const QString text = first + primary + second + app + last;
    // Each bold range is a start and a length. With the names "Editor" and "Mail" the ranges are
    // {26, 6} and {79, 4}, as 26 + 6 + 47 = 79. The sums must use the same pieces as the text
    // above, or the bold parts shift.
    m_explanation->setText(
        text, {{first.size(), primary.size()}, {first.size() + primary.size() + second.size(), app.size()}});

    m_evaluator->setText(u"Evaluator: "_s + shortName(m_store.aiBackend()));
    m_stayButton->setText(u"Stay in "_s + primary);
    // Takes the whole label, however much of the name layOutFooter() then cuts from the painted
    // one.
    m_stayButton->setAccessibleName(m_stayButton->text());
    layOutFooter();
}

// Measures the stay button without a limit, decides between one row and two, moves the evaluator
// if that changed, and last limits the stay button's text to the room left. Every step relies on
// the one before.
void AppApprovalModalView::layOutFooter()
{
    // The width inside the margins: 460 - 2 * 22 = 416.
    const int room = viewWidth - 2 * contentMargin;
    PaintedButton::Look stay = m_stayButton->look();
    // Lifts the limit an earlier call may have set, which would otherwise make the button measure
    // too narrow and the decision depend on the previous name.
    stay.maxTextWidth = 0;
    m_stayButton->setLook(stay);
    const int buttons = m_stayButton->sizeHint().width() + footerSpacing + m_allowButton->sizeHint().width();
    const int evaluator = m_evaluator->sizeHint().width();
    // With 416 to fill, an evaluator of 120 and buttons of 280 need 408 and share a row; buttons
    // of 290 need 418 and do not.
    const bool oneRow = evaluator + footerSpacing + buttons <= room;
    // indexOf() is negative for a widget that is not in the layout, so the evaluator moves only
    // when the decision differs from where it is now.
    if (oneRow && m_evaluatorRow->indexOf(m_evaluator) >= 0) {
        m_evaluatorRow->removeWidget(m_evaluator);
        // Index 0 puts it left of the stretch, where the constructor had placed it.
        m_buttonRow->insertWidget(0, m_evaluator);
    } else if (!oneRow && m_buttonRow->indexOf(m_evaluator) >= 0) {
        m_buttonRow->removeWidget(m_evaluator);
        m_evaluatorRow->addWidget(m_evaluator);
    }
    // Only the primary application's name gives way, cut with an ellipsis.
    const qreal stayPadding = stay.padding.left() + stay.padding.right();
    // What is left for the stay button's text alone. In two rows, with an allow button of 180 and
    // padding of 24, that is 416 - 0 - 8 - 180 - 24 = 204.
    const qreal stayRoom = room - (oneRow ? evaluator + footerSpacing : 0) - footerSpacing -
                           m_allowButton->sizeHint().width() - stayPadding;
    // In two rows the limit is set whether or not the name needs it; in one row only if the text
    // measures wider than its room.
    if (!oneRow || QFontMetricsF(stay.font).horizontalAdvance(m_stayButton->text()) > stayRoom) {
        // Rounded down, so the text cannot exceed its room by a fraction of a pixel.
        stay.maxTextWidth = std::floor(stayRoom);
        m_stayButton->setLook(stay);
    }
    // Tells the layout that the button's size hint may have changed.
    m_stayButton->updateGeometry();
}

void AppApprovalModalView::updateAllowButton()
{
    // The same test as in submit(), so the button is enabled exactly when a submission would be
    // accepted.
    m_allowButton->setEnabled(!m_reasonField->text().trimmed().isEmpty());
}

void AppApprovalModalView::submit()
{
    const QString reason = m_reasonField->text().trimmed();
    // The Return key gets here without going through the allow button, so a blank reason must be
    // turned away here too.
    if (reason.isEmpty())
        return;
    // The reason is already copied. Emptying the field before the call means that whatever the
    // store sets off finds the form clean.
    m_reasonField->clear();
    m_store.submitAppApproval(reason);
}

// Shared by Escape, the close button and the stay button.
void AppApprovalModalView::cancel()
{
    m_reasonField->clear();
    m_store.cancelAppApproval();
}

void AppApprovalModalView::pickPreset(const QString& preset)
{
    // Replaces what was typed; the resulting textChanged signal enables the allow button.
    m_reasonField->setText(preset);
    // Focus moves from the preset to the field, so the user can go on editing the text.
    m_reasonField->setFocus(Qt::OtherFocusReason);
}

void AppApprovalModalView::startOver()
{
    m_reasonField->clear();
    // Drops a focus still due from an earlier start, so the delay counts from the latest one.
    m_focusTask.cancel();
    m_focusTask = m_clock.after(focusDelay, this, [this] { m_reasonField->setFocus(Qt::OtherFocusReason); });
}

// Uses the same rectangle and radius as paintEvent(); change them together, or the outline no
// longer matches the painted panel.
QPainterPath AppApprovalModalView::surfaceShape() const
{
    return KitStyle::roundedRect(QRectF(rect()), cornerRadius);
}

void AppApprovalModalView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Also covers a pending application that changed while the view was hidden.
    startOver();
}

// Keys pressed in a child widget arrive here only if that child leaves them unaccepted.
void AppApprovalModalView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return;
    default:
        // The base class ignores keys it does not handle, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void AppApprovalModalView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    KitStyle::paintPanelSurface(painter, QRectF(rect()), cornerRadius);
}
