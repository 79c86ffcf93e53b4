/*
 * Lays out the recap once in the constructor, then refills it from the store whenever one of the
 * signals it listens to fires. Data flows one way: followStore() reads the whole recap state and
 * writes it into the widgets, so no handler needs to know what changed. The buttons and the Escape
 * key go the other way and only call the store; the view never hides itself. The panel surface and
 * the summary's box are painted here, beneath the child widgets.
 */
#include "ui/dialogs/SessionRecapView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "core/TodaysFocus.h"
#include "ui/dialogs/MascotBadge.h"
#include "ui/kit/FigureTile.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Both paddings are used twice: as layout margins and in the width that sizeSummary() computes.
// Changing a margin without its constant would measure the summary at the wrong width.
constexpr int outerPadding = 22;
constexpr int summaryPadding = 14;

// The shape both bottom buttons share; each caller adds its own colours, and one of them a glyph.
PaintedButton::Look actionLook()
{
    PaintedButton::Look look;
    look.font = QuilbyTheme::font(13, QFont::DemiBold);
    look.radius = 11;
    look.padding = QMarginsF(12, 10, 12, 10);
    look.stretches = true;
    return look;
}

} // namespace

SessionRecapView::SessionRecapView(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    // The width never changes, which lets sizeSummary() work from constants before any layout has
    // run.
    setFixedWidth(viewWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(outerPadding, outerPadding, outerPadding, outerPadding);
    column->setSpacing(16);

    // Header: Quilby, the goal, and the close button.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_badge = new MascotBadge(clock, {48, 36, white(0.08), white(0.2), 1}, this);
    header->addWidget(m_badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        KitStyle::label(u"FOCUS SPRINT RECAP"_s, QuilbyTheme::font(10, QFont::Bold, 1), white(0.5), this));
    m_goal = new WrappedTextLabel(QuilbyTheme::font(15, QFont::Bold), Qt::white, this);
    // The goal is the user's own text and may be long, so the header's height is bounded here.
    m_goal->setMaxLines(2);
    titles->addWidget(m_goal);
    header->addLayout(titles, 1);
    PaintedButton::Look closeLook;
    closeLook.foreground = white(0.6);
    closeLook.fill = white(0.08);
    closeLook.radius = -1;
    closeLook.glyph = SymbolGlyph::xmark;
    closeLook.glyphSize = 10;
    closeLook.glyphWeight = 1.3;
    closeLook.padding = QMarginsF(7, 7, 7, 7);
    m_closeButton = new PaintedButton({}, closeLook, this);
    m_closeButton->setAccessibleName(u"Close"_s);
    header->addWidget(m_closeButton);
    column->addLayout(header);

    // The three figures.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(10);
    m_time = new FigureTile(SymbolGlyph::timer, u"TIME FOCUSED"_s, this);
    m_alerts = new FigureTile(SymbolGlyph::shieldCheckered, u"ALERTS"_s, this);
    m_evaluator = new FigureTile(SymbolGlyph::sparkles, u"EVALUATOR"_s, this);
    for (FigureTile* tile : {m_time, m_alerts, m_evaluator})
        figures->addWidget(tile, 1);
    column->addLayout(figures);
    m_today = KitStyle::label({}, QuilbyTheme::font(11.5, QFont::Medium), white(0.55), this);
    m_today->setObjectName(u"recapToday"_s);
    m_today->hide();
    column->addWidget(m_today);

    // The summary, or the progress line while it is being written.
    m_summaryBox = new QWidget(this);
    auto* summary = new QVBoxLayout(m_summaryBox);
    summary->setContentsMargins(summaryPadding, summaryPadding, summaryPadding, summaryPadding);
    summary->setSpacing(6);
    summary->addWidget(KitStyle::label(u"QUILBY SUMMARY & NEXT STEP"_s, QuilbyTheme::font(9.5, QFont::Bold, 0.8),
                                       white(0.45), m_summaryBox));
    m_progressRow = new QWidget(m_summaryBox);
    auto* progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 8, 0, 8);
    progress->setSpacing(8);
    m_spinner = new ProgressSpinner(clock, 14, white(0.8), m_progressRow);
    progress->addWidget(m_spinner);
    m_progressLabel = KitStyle::label({}, QuilbyTheme::font(12.5), white(0.65), m_progressRow);
    progress->addWidget(m_progressLabel, 1);
    summary->addWidget(m_progressRow);
    // Made without a parent: the scroll area takes ownership in setWidget() below.
    m_summary = new WrappedTextLabel(QuilbyTheme::font(13, QFont::Medium), white(0.92));
    m_summary->setExtraLineSpacing(3);
    m_summaryScroller = new QScrollArea(m_summaryBox);
    m_summaryScroller->setFrameShape(QFrame::NoFrame);
    m_summaryScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summaryScroller->setWidgetResizable(true);
    m_summaryScroller->setWidget(m_summary);
    // This has to come after setWidget(), which switches the widget's background filling on.
    // Label, viewport and scroll area must all stay unfilled for the box painted in paintEvent()
    // to show through.
    m_summary->setAutoFillBackground(false);
    m_summaryScroller->viewport()->setAutoFillBackground(false);
    m_summaryScroller->setAutoFillBackground(false);
    // Keeps the scroll area itself from taking the keyboard focus by click or Tab.
    m_summaryScroller->setFocusPolicy(Qt::NoFocus);
    KitStyle::styleScrollBar(*m_summaryScroller->verticalScrollBar());
    summary->addWidget(m_summaryScroller);
    column->addWidget(m_summaryBox);

    // The ways out.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    PaintedButton::Look doneLook = actionLook();
    doneLook.foreground = white(0.85);
    doneLook.fill = white(0.08);
    doneLook.rim = white(0.14);
    doneLook.rimWidth = 0.8;
    m_doneButton = new PaintedButton(u"Done"_s, doneLook, this);
    PaintedButton::Look againLook = actionLook();
    againLook.foreground = Qt::black;
    againLook.fill = white(0.95);
    againLook.glyph = SymbolGlyph::arrowClockwise;
    againLook.glyphSize = 12;
    againLook.glyphWeight = 1.3;
    m_startAnotherButton = new PaintedButton(u"Start Another Sprint"_s, againLook, this);
    actions->addWidget(m_doneButton, 1);
    actions->addWidget(m_startAnotherButton, 1);
    column->addLayout(actions);

    // Closing goes through the store, so the shell, which shows and hides the panel on the store's
    // signal, stays in step with it.
    connect(m_closeButton, &PaintedButton::clicked, this, [this] { m_store.closeRecap(); });
    connect(m_doneButton, &PaintedButton::clicked, this, [this] { m_store.closeRecap(); });
    connect(m_startAnotherButton, &PaintedButton::clicked, this, [this] {
        // The recap goes first, so the new sprint starts with nothing of the old one on screen.
        m_store.closeRecap();
        m_store.startSession();
    });
    // The list deduces a single type, so a signal added here must have the same signature as the
    // others. One change of the recap may run followStore() several times, which is harmless
    // because it sets everything from the current state.
    for (const auto signal : {&FocusSessionStore::recapGoalChanged, &FocusSessionStore::recapDurationChanged,
                              &FocusSessionStore::recapAlertsChanged, &FocusSessionStore::recapTextChanged,
                              &FocusSessionStore::isGeneratingRecapChanged, &FocusSessionStore::aiBackendChanged})
        connect(&store, signal, this, &SessionRecapView::followStore);
    // Fills the widgets with the state the store already has, for which no signal will come.
    followStore();
}

// Accepts null, which removes the line. The object is not owned and may be destroyed before the
// view.
void SessionRecapView::setTodaysFocus(const TodaysFocus* today)
{
    // Drops every connection from the previous object to this view. Without it, setting the same
    // object twice would double the updates, and the destruction of an older one would clear the
    // pointer to its successor.
    if (m_todaysFocus)
        m_todaysFocus->disconnect(this);
    m_todaysFocus = today;
    if (m_todaysFocus) {
        connect(m_todaysFocus, &TodaysFocus::sprintCountChanged, this, &SessionRecapView::followStore);
        connect(m_todaysFocus, &TodaysFocus::focusedSecondsChanged, this, &SessionRecapView::followStore);
        // destroyed comes from the QObject destructor, when the TodaysFocus part is already gone.
        // The pointer is therefore cleared before followStore() runs, which would otherwise call
        // sprintCount() on it.
        connect(m_todaysFocus, &QObject::destroyed, this, [this] {
            m_todaysFocus = nullptr;
            followStore();
        });
    }
    followStore();
}

// Safe to call at any time after construction, since it keeps nothing between calls. The progress
// row and the summary's scroller share the box and are shown in turn, according to whether the
// recap is still being written.
void SessionRecapView::followStore()
{
    // A day without a finished count shows no line at all, rather than a total of zero.
    const bool today = m_todaysFocus && m_todaysFocus->sprintCount() > 0;
    m_today->setVisible(today);
    if (today)
        m_today->setText(m_todaysFocus->summary());
    const bool writing = m_store.isGeneratingRecap();
    m_badge->setState(writing ? QuilbyState::thinking : QuilbyState::happy);
    m_goal->setText(m_store.recapGoal());
    m_time->setValue(m_store.recapDuration());
    m_alerts->setValue(QString::number(m_store.recapAlerts()));
    const QString tool = shortName(m_store.aiBackend());
    m_evaluator->setValue(tool);
    m_progressLabel->setText(u"Summarizing your sprint with "_s + tool + u"..."_s);
    m_progressRow->setVisible(writing);
    m_summary->setText(m_store.recapText());
    m_summaryScroller->setVisible(!writing);
    // Comes after setText(), because the height is measured from the new text.
    sizeSummary();
}

// Fits the scroller to its text up to the limit. The text gets 440 - 2 * 22 - 2 * 14 = 368 pixels;
// a summary 120 high there gets a box of 120 and no scroll bar, while one of 350 gets 280 and
// scrolls.
void SessionRecapView::sizeSummary()
{
    const int width = viewWidth - 2 * outerPadding - 2 * summaryPadding;
    const int height = m_summary->heightForWidth(width);
    const bool scrolls = height > tallestSummary;
    // Switched off outright when the text fits, so that a small difference in layout cannot bring
    // up a bar.
    m_summaryScroller->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_summaryScroller->setFixedHeight(std::min(height, tallestSummary));
}

bool SessionRecapView::showsProgress() const
{
    // isHidden() reads the row's own flag. isVisible() would also be false whenever the panel
    // around it is hidden.
    return !m_progressRow->isHidden();
}

QString SessionRecapView::progressText() const
{
    return m_progressLabel->text();
}

// Has to match the surface drawn in paintEvent(), as the controller turns this path into the
// panel's region.
QPainterPath SessionRecapView::surfaceShape() const
{
    return KitStyle::roundedRect(QRectF(rect()), cornerRadius);
}

void SessionRecapView::keyPressEvent(QKeyEvent* event)
{
    // Returning without the base class keeps Escape from travelling on to the parent; other keys
    // take the usual way.
    if (event->key() == Qt::Key_Escape) {
        m_store.closeRecap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SessionRecapView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitStyle::paintPanelSurface(painter, QRectF(rect()), cornerRadius);
    // The box is a direct child, so its geometry is already in this view's coordinates. It draws
    // no background itself.
    const QRectF box(m_summaryBox->geometry());
    painter.fillPath(KitStyle::roundedRect(box, 14), white(0.05));
    KitStyle::strokeInside(painter, box, 14, white(0.12), 0.8);
}
