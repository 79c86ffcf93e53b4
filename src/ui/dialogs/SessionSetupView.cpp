/*
 * Stacks the form from full-size sibling layers with a scroll area on top, whose content is a
 * column of a header and cards. The cards get the store or the permissions manager directly, so
 * the view carries little data between them. It relays the session card's close request, keeps the
 * mascot's face in step with the store, and scrolls to whatever takes the focus. Each time it is
 * shown, it queues a lookup of the AI tools whose result goes to the evaluator card.
 */
#include "ui/dialogs/SessionSetupView.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "sensing/PermissionsManager.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/AppPicker.h"
#include "ui/dialogs/DomainRadarCard.h"
#include "ui/dialogs/EvaluatorCard.h"
#include "ui/dialogs/FocusSessionCard.h"
#include "ui/dialogs/LoginItemRow.h"
#include "ui/dialogs/MascotBadge.h"
#include "ui/dialogs/PermissionsCard.h"
#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/LiquidGlassBackdrop.h"
#include "ui/kit/PaintedLayer.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SmokedGlassCard.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Room kept above and below a widget that takes the focus, when scrolling to it.
constexpr int focusMargin = 40;

} // namespace

SessionSetupView::SessionSetupView(FocusSessionStore& store, PermissionsManager& permissions, AnimationClock& clock,
                                   WindowSystemHints* hints, QWidget* parent)
    : QWidget(parent), m_store(store), m_permissions(permissions), m_clock(clock)
{
    // Back to front: the blurred desktop, the window's smoky wash with its dots, the form.
    m_layers << new LiquidGlassBackdrop(hints, this);
    // Siblings stack in the order they are made, so this layer covers the backdrop and the scroll
    // area made later covers both.
    m_layers << new PaintedLayer(
        [](QPainter& painter, const QRectF& area) {
            KitStyle::paintDottedWash(painter, area, QuilbyTheme::windowTop(), QuilbyTheme::windowBottom(), 18, 0.03);
        },
        this);

    // No parent yet: the scroll area adopts it in setWidget().
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 34, 24, 28);
    column->setSpacing(20);
    // header() also creates m_badge, which the end of this constructor uses.
    column->addWidget(header(clock, content));
    m_focusSession = new FocusSessionCard(store, clock);
    connect(m_focusSession, &FocusSessionCard::closeRequested, this, &SessionSetupView::closeRequested);
    m_evaluator = new EvaluatorCard(store, clock);
    m_domainRadar = new DomainRadarCard(store, clock);
    m_permissionsCard = new PermissionsCard(permissions);
    // The casts give the list one element type; the four card classes differ.
    for (QWidget* card : {static_cast<QWidget*>(m_focusSession), static_cast<QWidget*>(m_evaluator),
                          static_cast<QWidget*>(m_domainRadar), static_cast<QWidget*>(m_permissionsCard)})
        column->addWidget(SetupFormParts::card(card));
    // This stretch must remain the last item of the column, because setLoginItem() inserts just
    // before it.
    column->addStretch(1);
    m_cards = column;

    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the viewport's width, so the cards fill the form and only the height
    // scrolls.
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(content);
    // Needed after setWidget(), which turns filling on; a filled background would hide the layers
    // behind the form.
    content->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setAutoFillBackground(false);
    m_scroller->setFocusPolicy(Qt::NoFocus);

    // Without scroll bars, whatever takes the keyboard focus is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this, content](QWidget* /*before*/, QWidget* now) {
        // The signal covers the whole application: now is null when the focus leaves it, and may
        // be a widget of another window.
        if (now && content->isAncestorOf(now))
            m_scroller->ensureWidgetVisible(now, 0, focusMargin);
    });
    connect(&store, &FocusSessionStore::faceStateChanged, this, [this] { m_badge->setState(m_store.faceState()); });
    // The signal reports only later changes, so the current face is set by hand.
    m_badge->setState(store.faceState());
}

// Builds the mascot and the titles beside it, and stores the mascot in m_badge as a side effect.
QWidget* SessionSetupView::header(AnimationClock& clock, QWidget* host)
{
    auto* header = new QWidget(host);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(16);
    QLinearGradient rim(0, 0, 1, 1);
    // Coordinates run from 0 to 1 across the painted shape, so the rim fades from its top left to
    // its bottom right corner at whatever size.
    rim.setCoordinateMode(QGradient::ObjectMode);
    rim.setColorAt(0, white(0.38));
    rim.setColorAt(1, white(0.06));
    m_badge = new MascotBadge(clock, {60, 46, QuilbyTheme::rgb(58, 59, 64, 0.55), rim, 1.2}, header);
    auto* shadow = new QGraphicsDropShadowEffect(m_badge);
    shadow->setColor(QuilbyTheme::rgb(0, 0, 0, 0.18));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    m_badge->setGraphicsEffect(shadow);
    row->addWidget(m_badge);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(KitStyle::label(u"Focus Companion"_s.toUpper(), QuilbyTheme::font(11, QFont::DemiBold, 1.1),
                                      QuilbyTheme::labelSecondary(), header));
    titles->addWidget(
        KitStyle::label(u"Define Your Focus Scope"_s, QuilbyTheme::font(23, QFont::Bold), white(0.96), header));
    auto* subtitle = new WrappedTextLabel(QuilbyTheme::font(12.5), QuilbyTheme::labelSecondary(), header);
    subtitle->setText(u"Quilby floats above your workspace and keeps you aligned on one goal."_s);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    return header;
}

// What is typed lives in the cards; this and the two getters below only read it from there.
QString SessionSetupView::appSearchText() const
{
    return m_focusSession->appPicker().appSearchText();
}

bool SessionSetupView::isAppDropdownOpen() const
{
    return m_focusSession->appPicker().isAppDropdownOpen();
}

QString SessionSetupView::newDomain() const
{
    return m_domainRadar->newDomain();
}

// Asks the store's judge for each tool in turn, then hands the card the whole map at once. A tool
// found at a new place replaces its old path.
void SessionSetupView::lookUpTools()
{
    for (const AIBackend backend : {AIBackend::claudeCLI, AIBackend::agyCLI, AIBackend::opencodeCLI}) {
        // A tool found once stays listed; one found nowhere leaves no entry.
        if (const std::optional<QString> path = m_store.aiJudge().resolveCLIPath(backend))
            m_cliStatus.insert(backend, *path);
    }
    m_evaluator->setFoundPaths(m_cliStatus);
    m_permissions.refresh();
}

// Only the first call has an effect, even if a later one brings another item. With the header,
// four cards and the stretch, the column has six items, so the new card goes in at index 5 and the
// stretch moves to 6.
void SessionSetupView::setLoginItem(LoginItem& item)
{
    if (m_loginItemRow)
        return;
    m_loginItemRow = new LoginItemRow(item, m_clock);
    // Above the stretch that keeps the cards together at the top.
    m_cards->insertWidget(m_cards->count() - 1, SetupFormParts::card(m_loginItemRow));
}

void SessionSetupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The row exists only after setLoginItem(), which may never be called.
    if (m_loginItemRow)
        m_loginItemRow->refresh();
    // After the window is up, so looking at the disk never delays it.
    m_clock.after(Scheduler::Duration(0), this, [this] { lookUpTools(); });
}

void SessionSetupView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the layers or the scroll area, so each is stretched over the whole view
    // here. A layer added to m_layers is covered too.
    for (QWidget* layer : std::as_const(m_layers))
        layer->setGeometry(rect());
    m_scroller->setGeometry(rect());
}
