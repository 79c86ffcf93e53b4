/*
 * Builds the menu bar popover once and afterwards only rewrites its contents. The build methods
 * create the sections and keep pointers to the widgets that change; refresh reads the store, the
 * update checker and today's focus and sets texts, colours and which parts are visible. Change
 * signals refresh at once while the popover is visible and otherwise set m_stale, which showEvent
 * settles. The buttons do not change the view themselves: they call the store or the checker or
 * emit a signal, and the view follows the changes reported back. Its height follows the layout's
 * requests.
 */
#include "ui/display/MenuBarPopoverView.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "core/TodaysFocus.h"
#include "ui/display/QuilbyView.h"
#include "ui/kit/AppIconTile.h"
#include "ui/kit/AvatarFrame.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PopoverButton.h"
#include "ui/kit/PopoverCard.h"
#include "ui/kit/PopoverText.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SlimProgressBar.h"
#include "ui/kit/StatusDot.h"
#include "update/UpdateChecker.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::rgb;
using QuilbyTheme::white;

namespace {

// Installs the layout on owner at once and sets spacing and margins outright, so the style's
// defaults do not show through.
QVBoxLayout* column(QWidget* owner, int spacing, int padding = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(padding, padding, padding, padding);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing, int padding = 0)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(padding, padding, padding, padding);
    return layout;
}

// The shared look of the quieter buttons; End Session starts from a copy and is made a little
// stronger.
PopoverButton::Look secondaryLook(SymbolGlyph glyph)
{
    PopoverButton::Look look;
    look.background = white(0.07);
    look.border = white(0.14);
    look.radius = 10;
    look.paddingY = 7.5;
    look.font = QuilbyTheme::font(11.5, QFont::DemiBold);
    look.textColor = white(0.9);
    look.glyph = glyph;
    look.glyphFont = look.font;
    look.glyphColor = white(0.9);
    return look;
}

PopoverButton::Look linkLook(const QColor& color)
{
    PopoverButton::Look look;
    look.border = Qt::transparent;
    look.font = QuilbyTheme::font(11, QFont::Medium);
    look.textColor = color;
    return look;
}

// maxLines is 1 unless given: the goal takes 2, and the pass reason and the nudge pass 0, the
// texts for which the popover grows.
PopoverText* text(QWidget* parent, const QFont& labelFont, const QColor& color, int maxLines = 1,
                  const QString& content = {})
{
    auto* label = new PopoverText(labelFont, color, maxLines, parent);
    label->setText(content);
    return label;
}

} // namespace

MenuBarPopoverView::MenuBarPopoverView(FocusSessionStore& store, UpdateChecker& updateChecker, AnimationClock& clock,
                                       QWidget* parent)
    : QWidget(parent), m_store(store), m_checker(updateChecker), m_clock(clock)
{
    setObjectName(u"quilbyPopover"_s);
    setFixedWidth(popoverWidth);
    // The popover itself takes the focus when it opens, so no button is pressed by a key
    // the user did not aim at it; Tab then reaches the buttons, with their focus rings.
    setFocusPolicy(Qt::StrongFocus);
    // Built before any signal is connected, because refresh and refreshClock use the widget
    // pointers set here without checking them.
    build();

    // Everything shown follows the store and the checker while the popover is open; a
    // closed popover only notes that it is behind and catches up when it opens again.
    const auto follow = [this](auto signal) { connect(&m_store, signal, this, &MenuBarPopoverView::followChange); };
    follow(&FocusSessionStore::sessionActiveChanged);
    follow(&FocusSessionStore::goalChanged);
    follow(&FocusSessionStore::primaryAppNameChanged);
    follow(&FocusSessionStore::targetDurationMinutesChanged);
    follow(&FocusSessionStore::activeAppNameChanged);
    follow(&FocusSessionStore::tempAppNameChanged);
    follow(&FocusSessionStore::tempReasonChanged);
    follow(&FocusSessionStore::handoffModeChanged);
    follow(&FocusSessionStore::aiBackendChanged);
    follow(&FocusSessionStore::unstickMessageChanged);
    follow(&FocusSessionStore::isGeneratingUnstickChanged);
    follow(&FocusSessionStore::faceStateChanged);
    // The icon is read from the desktop entry, so only when the entry may differ.
    for (const auto signal : {&FocusSessionStore::primaryAppBundleIDChanged, &FocusSessionStore::availableAppsChanged})
        connect(&m_store, signal, this, [this] {
            // Marked before followChange, since refresh reads the mark to decide whether to load
            // the icon.
            m_iconStale = true;
            followChange();
        });
    // The one change that comes every second of a session touches the clock alone.
    connect(&m_store, &FocusSessionStore::secondsElapsedChanged, this, [this] {
        // A hidden popover is marked stale as for the other changes; the full refresh on opening
        // includes the clock.
        if (isVisible())
            refreshClock();
        else
            m_stale = true;
    });
    connect(&m_checker, &UpdateChecker::statusChanged, this, &MenuBarPopoverView::followChange);
    // Called directly, as followChange would only set m_stale on a widget that is not visible yet.
    // The fixed height is taken after it, when it is settled which sections are hidden.
    refresh();
    setFixedHeight(naturalHeight());
}

int MenuBarPopoverView::naturalHeight() const
{
    // The layout's own hint with its margins included. Hidden widgets take no room in it, so it
    // shrinks and grows with the visible sections.
    return layout()->totalSizeHint().height();
}

QSize MenuBarPopoverView::sizeHint() const
{
    return {popoverWidth, naturalHeight()};
}

bool MenuBarPopoverView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A longer nudge or a pass card grows the popover; nothing inside is ever cut off.
    if (event->type() == QEvent::LayoutRequest) {
        // Set only when the height differs, so a request that changes nothing does not resize the
        // popover, which could bring on another request.
        if (const int height = naturalHeight(); height != this->height())
            setFixedHeight(height);
    }
    return handled;
}

MenuBarPopoverView::~MenuBarPopoverView() = default;

void MenuBarPopoverView::setTodaysFocus(const TodaysFocus* today)
{
    // Drops all connections from the old object to this view, the one to destroyed included. Were
    // that one left, the old object's end would clear m_today after it had already been pointed at
    // the new one.
    if (m_today)
        m_today->disconnect(this);
    m_today = today;
    if (m_today) {
        connect(m_today, &TodaysFocus::sprintCountChanged, this, &MenuBarPopoverView::followChange);
        connect(m_today, &TodaysFocus::focusedSecondsChanged, this, &MenuBarPopoverView::followChange);
        // The object is not owned. If it goes first, the pointer becomes null, which refresh
        // treats as having no line for today; null may also be passed in to take the line away.
        connect(m_today, &QObject::destroyed, this, [this] { m_today = nullptr; });
    }
    followChange();
}

void MenuBarPopoverView::bringUpToDate()
{
    if (m_stale)
        refresh();
}

void MenuBarPopoverView::followChange()
{
    // isVisible is also false while a parent is hidden, so then too the work waits until the
    // popover is shown.
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

void MenuBarPopoverView::showEvent(QShowEvent* event)
{
    // Done before the popover is painted, so it does not open with the values of its last showing.
    bringUpToDate();
    QWidget::showEvent(event);
    // Each time it opens, the keyboard starts on the popover, not on one of its buttons.
    setFocus(Qt::PopupFocusReason);
}

void MenuBarPopoverView::build()
{
    QVBoxLayout* content = column(this, 12, 14);
    // The width is fixed and the height follows the content (see event()).
    content->setSizeConstraint(QLayout::SetNoConstraint);
    // Top to bottom as shown. Each section is created whatever the state; the pass card, the
    // update offer and parts of the controls are hidden by refresh when they do not apply.
    content->addWidget(buildHeader());
    content->addWidget(buildFocusSection());
    content->addWidget(buildPassCard());
    content->addWidget(buildControls());
    content->addWidget(buildUpdateOffer());
    content->addWidget(buildFooter());
}

QWidget* MenuBarPopoverView::buildHeader()
{
    auto* header = new QWidget(this);
    QHBoxLayout* layout = row(header, 10);

    auto* avatar = new AvatarFrame;
    m_mascot = new QuilbyView(m_clock, 28, avatar);
    // The mascot is centred by hand, not by a layout. A view larger than the frame gets a negative
    // offset, so it reaches past the frame equally on both sides.
    m_mascot->move((AvatarFrame::side - m_mascot->width()) / 2, (AvatarFrame::side - m_mascot->height()) / 2);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);

    auto* titles = new QWidget(header);
    QVBoxLayout* titleColumn = column(titles, 2);
    auto* nameRow = new QWidget(titles);
    QHBoxLayout* nameLayout = row(nameRow, 6);
    nameLayout->addWidget(text(nameRow, QuilbyTheme::font(14, QFont::Bold), Qt::white, 1, u"Quilby"_s));
    m_statusDot = new StatusDot(6);
    m_statusDot->setObjectName(u"statusDot"_s);
    nameLayout->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    nameLayout->addStretch();
    titleColumn->addWidget(nameRow);
    m_statusLine = text(titles, QuilbyTheme::font(11), white(0.55));
    m_statusLine->setObjectName(u"statusLine"_s);
    titleColumn->addWidget(m_statusLine);
    // Only the titles stretch, which holds the clock chip against the right edge.
    layout->addWidget(titles, 1, Qt::AlignVCenter);

    auto* chip = new PopoverCard(white(0.07), white(0.14), 9, header);
    QVBoxLayout* chipLayout = column(chip, 2);
    chipLayout->setContentsMargins(9, 5, 9, 5);
    m_clockText = text(chip, QuilbyTheme::monospacedFont(12.5, QFont::Bold), white(0.95));
    m_clockText->setObjectName(u"clockText"_s);
    chipLayout->addWidget(m_clockText, 0, Qt::AlignRight);
    m_progress = new SlimProgressBar;
    m_progress->setObjectName(u"progressBar"_s);
    chipLayout->addWidget(m_progress, 0, Qt::AlignRight);
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    return header;
}

QWidget* MenuBarPopoverView::buildFocusSection()
{
    auto* section = new QWidget(this);
    QVBoxLayout* layout = column(section, 8);

    auto* objective = new PopoverCard(white(0.05), white(0.11), 12, section);
    QVBoxLayout* objectiveLayout = column(objective, 3, 10);
    objectiveLayout->addWidget(
        text(objective, QuilbyTheme::font(9, QFont::Bold, 0.8), white(0.42), 1, u"CURRENT FOCUS OBJECTIVE"_s));
    m_goal = text(objective, QuilbyTheme::font(12.5, QFont::DemiBold), white(0.95), 2);
    m_goal->setObjectName(u"goalText"_s);
    objectiveLayout->addWidget(m_goal);
    layout->addWidget(objective);

    auto* apps = new QWidget(section);
    QHBoxLayout* appsLayout = row(apps, 8);
    const QFont heading = QuilbyTheme::font(8.5, QFont::Bold, 0.6);
    const QFont name = QuilbyTheme::font(11.5, QFont::DemiBold);

    auto* allowed = new PopoverCard(white(0.05), white(0.1), 11, apps);
    QHBoxLayout* allowedLayout = row(allowed, 8, 8);
    auto* icon = new AppIconTile;
    icon->setObjectName(u"primaryAppIcon"_s);
    m_primaryIcon = icon;
    allowedLayout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* allowedTexts = new QWidget(allowed);
    QVBoxLayout* allowedColumn = column(allowedTexts, 1);
    allowedColumn->addWidget(text(allowedTexts, heading, white(0.42), 1, u"ALLOWED APP"_s));
    m_primaryName = text(allowedTexts, name, Qt::white);
    m_primaryName->setObjectName(u"primaryAppName"_s);
    allowedColumn->addWidget(m_primaryName);
    allowedLayout->addWidget(allowedTexts, 1);
    appsLayout->addWidget(allowed, 1);

    auto* active = new PopoverCard(white(0.05), white(0.1), 11, apps);
    QVBoxLayout* activeColumn = column(active, 1, 8);
    activeColumn->addWidget(text(active, heading, white(0.42), 1, u"ACTIVE WINDOW"_s));
    m_activeName = text(active, name, Qt::white);
    m_activeName->setObjectName(u"activeAppName"_s);
    activeColumn->addWidget(m_activeName);
    // When the other card is taller, the spare height goes below the texts, which stay at the top.
    activeColumn->addStretch();
    appsLayout->addWidget(active, 1);
    // Both cards are as tall as the taller one.
    allowed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    active->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(apps);
    return section;
}

QWidget* MenuBarPopoverView::buildPassCard()
{
    m_passCard = new PopoverCard(QuilbyTheme::notePaper(0.92), Qt::transparent, 12, this);
    m_passCard->setObjectName(u"passCard"_s);
    QVBoxLayout* layout = column(m_passCard, 6, 10);
    auto* titleRow = new QWidget(m_passCard);
    QHBoxLayout* titleLayout = row(titleRow, 6);
    m_passTitle = text(titleRow, QuilbyTheme::font(9.5, QFont::Bold), QuilbyTheme::noteInk());
    m_passMode = text(titleRow, QuilbyTheme::font(9.5, QFont::Bold), QuilbyTheme::noteInk());
    // The title stretches and the mode does not, so the mode sits at the right end of the row.
    titleLayout->addWidget(m_passTitle, 1);
    titleLayout->addWidget(m_passMode);
    layout->addWidget(titleRow);
    m_passReason = text(m_passCard, QuilbyTheme::font(11.5, QFont::Medium), QuilbyTheme::noteInkStrong(), 0);
    m_passReason->setObjectName(u"passReason"_s);
    layout->addWidget(m_passReason);

    PopoverButton::Look done;
    done.background = QuilbyTheme::success();
    done.radius = 8;
    done.paddingY = 6;
    done.paddingX = 8;
    done.font = QuilbyTheme::font(11.5, QFont::Bold);
    done.glyph = SymbolGlyph::checkmarkCircleFill;
    done.glyphFont = done.font;
    m_passDone = new PopoverButton(done, m_passCard);
    m_passDone->setObjectName(u"passDoneButton"_s);
    // The card is not hidden here; that happens in a refresh that finds no tempAppName in the
    // store.
    connect(m_passDone, &QAbstractButton::clicked, this, [this] { m_store.completeTempAppPass(); });
    layout->addWidget(m_passDone);
    return m_passCard;
}

QWidget* MenuBarPopoverView::buildControls()
{
    auto* controls = new QWidget(this);
    QVBoxLayout* layout = column(controls, 7);

    // Both session buttons live in one widget, so refresh shows or hides them with one call, in
    // turn with m_lockIn.
    m_sessionRow = new QWidget(controls);
    QHBoxLayout* sessionLayout = row(m_sessionRow, 7);
    auto* milestone = new PopoverButton(secondaryLook(SymbolGlyph::checkmarkCircle), m_sessionRow);
    milestone->setObjectName(u"milestoneButton"_s);
    milestone->setText(u"Milestone"_s);
    connect(milestone, &QAbstractButton::clicked, this, [this] { m_store.completeMilestone(); });
    // secondaryLook returns by value, so these changes leave the other buttons as they are. The
    // glyph font has to be set again along with the font, being a copy of it.
    PopoverButton::Look end = secondaryLook(SymbolGlyph::stopCircleFill);
    end.background = white(0.14);
    end.border = white(0.22);
    end.paddingY = 8.5;
    end.font = QuilbyTheme::font(12, QFont::DemiBold);
    end.glyphFont = end.font;
    end.textColor = Qt::white;
    end.glyphColor = Qt::white;
    auto* endSession = new PopoverButton(end, m_sessionRow);
    endSession->setObjectName(u"endSessionButton"_s);
    endSession->setText(u"End Session"_s);
    connect(endSession, &QAbstractButton::clicked, this, [this] { m_store.endSessionWithRecap(false); });
    sessionLayout->addWidget(milestone, 1);
    sessionLayout->addWidget(endSession, 1);
    layout->addWidget(m_sessionRow);

    m_todayLine = text(controls, QuilbyTheme::font(11, QFont::Medium), white(0.55));
    m_todayLine->setObjectName(u"todayLine"_s);
    // Hidden until refresh finds at least one sprint for today and no session running.
    m_todayLine->hide();
    layout->addWidget(m_todayLine);

    PopoverButton::Look primary;
    QLinearGradient fill(0, 0, 0, 1);
    // In object mode the coordinates run from 0 to 1 over the painted shape, so the line from (0,
    // 0) to (0, 1) shades the button from top to bottom at any size.
    fill.setCoordinateMode(QGradient::ObjectMode);
    fill.setColorAt(0, white(0.96));
    fill.setColorAt(1, rgb(219, 219, 219));
    primary.background = QBrush(fill);
    primary.border = white(0.6);
    primary.borderWidth = 0.9;
    primary.radius = 11;
    primary.paddingY = 9.5;
    primary.paddingX = 8;
    primary.font = QuilbyTheme::font(13, QFont::DemiBold);
    primary.textColor = Qt::black;
    primary.glyph = SymbolGlyph::lockFill;
    primary.glyphFont = QuilbyTheme::font(11.5, QFont::DemiBold);
    primary.glyphColor = Qt::black;
    m_lockIn = new PopoverButton(primary, controls);
    m_lockIn->setObjectName(u"lockInButton"_s);
    m_lockIn->setText(u"Lock In Focus Session"_s);
    m_lockIn->setGlow(white(0.08), white(0.2));
    connect(m_lockIn, &QAbstractButton::clicked, this, [this] { m_store.startSession(); });
    layout->addWidget(m_lockIn);

    auto* tools = new QWidget(controls);
    QHBoxLayout* toolsLayout = row(tools, 7);
    auto* setup = new PopoverButton(secondaryLook(SymbolGlyph::sliders), tools);
    setup->setObjectName(u"setupButton"_s);
    setup->setText(u"Setup & Settings"_s);
    connect(setup, &QAbstractButton::clicked, this, &MenuBarPopoverView::openSetupRequested);
    m_unstick = new PopoverButton(secondaryLook(SymbolGlyph::sparkles), tools);
    m_unstick->setObjectName(u"unstickButton"_s);
    connect(m_unstick, &QAbstractButton::clicked, this, [this] { m_store.requestUnstickCoaching(); });
    toolsLayout->addWidget(setup, 1);
    toolsLayout->addWidget(m_unstick, 1);
    layout->addWidget(tools);

    m_nudgeCard = new PopoverCard(white(0.07), white(0.14), 11, controls);
    m_nudgeCard->setObjectName(u"nudgeCard"_s);
    QHBoxLayout* nudgeLayout = row(m_nudgeCard, 8, 10);
    // A PopoverButton is used for its glyph alone. The look is built in a lambda called on the
    // spot, which keeps its name out of the method.
    auto* sparkle = new PopoverButton(
        [] {
            PopoverButton::Look look;
            look.glyph = SymbolGlyph::sparkles;
            look.glyphFont = QuilbyTheme::font(11, QFont::Bold);
            look.glyphColor = white(0.8);
            return look;
        }(),
        m_nudgeCard);
    // A decoration, not a control.
    sparkle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps Tab from stopping at it; the attribute above only lets the mouse through.
    sparkle->setFocusPolicy(Qt::NoFocus);
    sparkle->setContentsMargins(0, 2, 0, 0);
    nudgeLayout->addWidget(sparkle, 0, Qt::AlignTop);
    m_nudgeText = text(m_nudgeCard, QuilbyTheme::font(11.5, QFont::Medium), white(0.9), 0);
    m_nudgeText->setObjectName(u"nudgeText"_s);
    nudgeLayout->addWidget(m_nudgeText, 1, Qt::AlignTop);
    nudgeLayout->addSpacing(4);
    PopoverButton::Look close;
    close.glyph = SymbolGlyph::xmark;
    close.glyphFont = QuilbyTheme::font(9.5, QFont::Bold);
    close.glyphColor = white(0.45);
    auto* closeButton = new PopoverButton(close, m_nudgeCard);
    closeButton->setObjectName(u"nudgeCloseButton"_s);
    // The button shows only a glyph, so a screen reader needs a name for it.
    closeButton->setAccessibleName(u"Close"_s);
    // Empties the message in the store; refresh hides the card when the message is empty.
    connect(closeButton, &QAbstractButton::clicked, this, [this] { m_store.setUnstickMessage({}); });
    nudgeLayout->addWidget(closeButton, 0, Qt::AlignTop);
    layout->addWidget(m_nudgeCard);
    return controls;
}

QWidget* MenuBarPopoverView::buildUpdateOffer()
{
    const QColor offerGreen = QuilbyTheme::success();
    PopoverButton::Look look;
    QColor background = offerGreen;
    // The copies are thinned to 14 % and 45 %; the glyph below uses the full green.
    background.setAlphaF(0.14f);
    QColor border = offerGreen;
    border.setAlphaF(0.45f);
    look.background = background;
    look.border = border;
    look.radius = 11;
    look.paddingX = 10;
    look.paddingY = 10;
    look.leading = true;
    look.font = QuilbyTheme::font(11.5, QFont::DemiBold);
    look.textColor = white(0.95);
    look.glyph = SymbolGlyph::arrowDownCircleFill;
    look.glyphFont = QuilbyTheme::font(14, QFont::Bold);
    look.glyphColor = offerGreen;
    look.glyphSpacing = 8;
    look.subtitleFont = QuilbyTheme::font(10.5, QFont::Medium);
    look.subtitleColor = white(0.55);
    m_updateOffer = new PopoverButton(look, this);
    m_updateOffer->setObjectName(u"updateOfferButton"_s);
    m_updateOffer->setSubtitle(u"Click to download the new version"_s);
    connect(m_updateOffer, &QAbstractButton::clicked, this, [this] { m_checker.openDownload(); });
    return m_updateOffer;
}

QWidget* MenuBarPopoverView::buildFooter()
{
    auto* footer = new QWidget(this);
    QHBoxLayout* layout = row(footer, 6);
    layout->setContentsMargins(0, 2, 0, 0);
    m_backend = text(footer, QuilbyTheme::font(10.5, QFont::Medium), white(0.42));
    m_backend->setObjectName(u"backendText"_s);
    layout->addWidget(m_backend);
    // Pushes the version and quit links to the right, away from the backend's name.
    layout->addStretch(1);
    m_version = new PopoverButton(linkLook(white(0.42)), footer);
    m_version->setObjectName(u"versionButton"_s);
    m_version->setToolTip(u"Check for updates"_s);
    // Queued, so the click handler returns before the check starts, and a status reported right
    // away does not disable the button in the middle of its own click. m_checker is the context
    // object, so the call is dropped if the checker is gone by then; the lambda copies the pointer
    // and does not need the view.
    connect(m_version, &QAbstractButton::clicked, this, [this] {
        // The check runs on its own; the button shows its progress through the status.
        QMetaObject::invokeMethod(
            &m_checker, [checker = &m_checker] { checker->check(true); }, Qt::QueuedConnection);
    });
    layout->addWidget(m_version);
    layout->addWidget(text(footer, QuilbyTheme::font(11, QFont::Medium), white(0.3), 1, u"·"_s));
    auto* quit = new PopoverButton(linkLook(white(0.55)), footer);
    quit->setObjectName(u"quitButton"_s);
    quit->setText(u"Quit Quilby"_s);
    connect(quit, &QAbstractButton::clicked, this, &MenuBarPopoverView::quitRequested);
    layout->addWidget(quit);
    return footer;
}

void MenuBarPopoverView::refreshClock()
{
    const bool active = m_store.sessionActive();
    m_clockText->setText(m_store.formattedDuration());
    // A bar needs a running session and a target to measure against: with a target of 0 only the
    // time is shown.
    m_progress->setVisible(active && m_store.targetDurationMinutes() > 0);
    m_progress->setProgress(m_store.timerProgress());
}

void MenuBarPopoverView::refresh()
{
    // Cleared first, so a change signalled while this runs on a hidden popover marks it stale
    // again and is not lost.
    m_stale = false;
    const bool active = m_store.sessionActive();
    const QuilbyState face = m_store.faceState();
    const int target = m_store.targetDurationMinutes();

    m_mascot->setState(face);
    // Mad comes before an active session: the dot takes the alert colour for it even during a
    // session, the success colour for other faces in a session, and a faint white otherwise.
    m_statusDot->setColor(face == QuilbyState::mad ? QuilbyTheme::alert()
                          : active                 ? QuilbyTheme::success()
                                                   : white(0.35));
    // A session names its app. Without one, a target of 25 reads "25m sprint ready" and a target
    // below 1 reads "Ready to lock in".
    if (active)
        m_statusLine->setText(u"Locked in on "_s + m_store.primaryAppName());
    else if (target < 1)
        m_statusLine->setText(u"Ready to lock in"_s);
    else
        m_statusLine->setText(u"%1m sprint ready"_s.arg(target));
    refreshClock();

    const QString& goal = m_store.goal();
    // A goal of blanks alone counts as none, but a real goal is shown as stored, not trimmed.
    const bool hasGoal = !goal.trimmed().isEmpty();
    m_goal->setText(hasGoal ? goal : u"Set your focus goal in Setup & Settings"_s);
    m_goal->setColor(hasGoal ? white(0.95) : white(0.45));
    if (m_iconStale) {
        m_primaryIcon->setIcon(m_store.appIcon(m_store.primaryAppBundleID()));
        m_iconStale = false;
    }
    m_primaryName->setText(m_store.primaryAppName());
    m_activeName->setText(m_store.activeAppName());

    const QString mode = shortLabel(m_store.handoffMode());
    const std::optional<QString>& pass = m_store.tempAppName();
    m_passCard->setVisible(pass.has_value());
    // The texts are written only when there is a pass; the hidden card keeps those of the last
    // one.
    if (pass) {
        m_passTitle->setText(u"📌 ACTIVE PASS: "_s + pass->toUpper());
        m_passMode->setText(mode);
        m_passReason->setText(m_store.tempReason());
        // Both values go into one arg call, which fills the places in a single pass; with two
        // calls a %2 within the first text would be replaced as well.
        m_passDone->setText(u"Done — %1 & return to %2"_s.arg(mode, m_store.primaryAppName()));
    }

    m_sessionRow->setVisible(active);
    m_lockIn->setVisible(!active);
    // The pointer is tested before it is used, and a day without sprints shows no line.
    const bool showToday = !active && m_today && m_today->sprintCount() > 0;
    m_todayLine->setVisible(showToday);
    if (showToday)
        m_todayLine->setText(m_today->summary());
    const bool thinking = m_store.isGeneratingUnstick();
    m_unstick->setText(thinking ? u"Thinking..."_s : u"Unstick Me"_s);
    // Disabled while a nudge is being made, so a second request cannot be started from this
    // button.
    m_unstick->setEnabled(!thinking);
    m_nudgeCard->setVisible(!m_store.unstickMessage().isEmpty());
    m_nudgeText->setText(m_store.unstickMessage());

    const UpdateStatus& status = m_checker.status();
    // The version is read from release below, so an available status without a release must not
    // show the offer.
    const bool offer = status.kind() == UpdateStatus::Kind::available && status.release().has_value();
    m_updateOffer->setVisible(offer);
    if (offer)
        m_updateOffer->setText(u"Update available: Quilby "_s + status.release()->version);

    m_backend->setText(u"AI: "_s + shortName(m_store.aiBackend()));
    const bool checking = status.kind() == UpdateStatus::Kind::checking;
    m_version->setText(checking ? u"Checking..."_s : u"v%1 · Updates"_s.arg(m_checker.currentVersion()));
    m_version->setEnabled(!checking);
    // The label changes width, as from "Checking..." to the version text, so the row is told to
    // measure it again.
    m_version->updateGeometry();
}

void MenuBarPopoverView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Qt paints the children after this, so the wash lies behind the cards and texts.
    KitStyle::paintDottedWash(painter, QRectF(rect()), QuilbyTheme::windowTop(), QuilbyTheme::windowBottom(), 14,
                              0.035);
}
