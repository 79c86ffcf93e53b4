/*
 * Builds the form column that edits a focus session, with the store as the source of truth. A
 * control writes the user's input straight to the store, and the store's change signals bring the
 * value back, so a change made elsewhere shows up here too. The application picker and the sprint
 * timer are handed the store directly. The main button starts or updates the session and asks for
 * the window to close, while the reset button is shown only during a session.
 */
#include "ui/dialogs/FocusSessionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "core/KnownApplications.h"
#include "ui/dialogs/AppPicker.h"
#include "ui/dialogs/LockInTimer.h"
#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/CallToActionButton.h"
#include "ui/kit/FieldFrame.h"
#include "ui/kit/GlyphTile.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/SegmentedSwitch.h"
#include "ui/kit/ToggleSwitch.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

// The store is kept by reference, so it must outlive the card.
FocusSessionCard::FocusSessionCard(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(18);
    rows->addWidget(SetupFormParts::sectionHeader(u"scope"_s, u"FOCUS SESSION"_s, this));

    // The goal, written to the store as it is typed.
    auto* goal = new QVBoxLayout;
    goal->setSpacing(7);
    goal->addWidget(SetupFormParts::caption(u"What are you building right now?"_s, this));
    auto* goalFrame = new FieldFrame(FieldFrame::Style::recessed, 12, QMargins(14, 11, 14, 11), this);
    m_goalField = new PlainTextField(u"What are you focusing on?"_s, QuilbyTheme::font(14, QFont::Medium), goalFrame);
    m_goalField->setText(store.goal());
    goalFrame->row().addWidget(m_goalField);
    goal->addWidget(goalFrame);
    rows->addLayout(goal);
    // textEdited fires for the user's typing and not for setText, so a goal coming back from the
    // store is not written to it again.
    connect(m_goalField, &QLineEdit::textEdited, &store, &FocusSessionStore::setGoal);
    connect(&store, &FocusSessionStore::goalChanged, this, [this] {
        // A keystroke can come back through goalChanged with the text the field already holds.
        // Setting it again would throw the cursor to the end, which would spoil typing in the
        // middle of the goal.
        if (m_goalField->text() != m_store.goal())
            m_goalField->setText(m_store.goal());
    });

    m_appPicker = new AppPicker(store, clock, this);
    rows->addWidget(m_appPicker);
    m_lockInTimer = new LockInTimer(store, clock, this);
    rows->addWidget(m_lockInTimer);

    // What a checked-off detour application gets: quit or hidden.
    auto* handoff = new QHBoxLayout;
    handoff->setSpacing(14);
    handoff->addWidget(
        SetupFormParts::settingLabel(u"Temporary App Handoff"_s, u"Action when you check off a sticky note"_s, this),
        1);
    // The segments keep the order of allTempAppHandoffModes, because a picked index is looked up
    // in that same list.
    QStringList modes;
    for (const TempAppHandoffMode mode : allTempAppHandoffModes)
        modes << rawValue(mode);
    m_handoffSwitch = new SegmentedSwitch(modes, clock, this);
    handoff->addWidget(m_handoffSwitch);
    rows->addLayout(handoff);
    connect(m_handoffSwitch, &SegmentedSwitch::picked, this,
            [this](int index) { m_store.setHandoffMode(allTempAppHandoffModes.at(std::size_t(index))); });
    // Maps the mode to a segment by hand: quit is segment 0 and anything else is segment 1. Adding
    // or reordering modes therefore needs a change here as well.
    const auto followHandoff = [this] {
        m_handoffSwitch->setSelected(m_store.handoffMode() == TempAppHandoffMode::quit ? 0 : 1);
    };
    connect(&store, &FocusSessionStore::handoffModeChanged, this, followHandoff);
    // The signal reports later changes only, so the first selection is made here.
    followHandoff();

    rows->addWidget(SetupFormParts::divider(0.25, this));

    // The AI coding companions.
    auto* companion = new QHBoxLayout;
    companion->setSpacing(12);
    GlyphTile::Look tile;
    tile.glyphColor = QuilbyTheme::labelSecondary();
    tile.fill = white(0.07);
    companion->addWidget(new GlyphTile(u"terminal.fill"_s, 28, tile, this));
    companion->addWidget(SetupFormParts::settingLabel(u"Claude Code CLI Companion"_s,
                                                      companionSubtitle(KnownApplications::companionNamesHere()), this),
                         1);
    m_companionSwitch = new ToggleSwitch(clock, white(0.85), this);
    m_companionSwitch->setAccessibleName(u"Claude Code CLI Companion"_s);
    // Done before toggled is connected, so loading the stored value does not write it back.
    m_companionSwitch->setChecked(store.claudeCodeEnabled());
    companion->addWidget(m_companionSwitch);
    rows->addLayout(companion);
    connect(m_companionSwitch, &ToggleSwitch::toggled, &store, &FocusSessionStore::setClaudeCodeEnabled);
    connect(&store, &FocusSessionStore::claudeCodeEnabledChanged, this,
            [this] { m_companionSwitch->setChecked(m_store.claudeCodeEnabled()); });

    // Lock in, or during a session apply the changes; and reset.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_callToAction = new CallToActionButton(clock, this);
    actions->addWidget(m_callToAction, 1);
    PaintedButton::Look resetLook;
    resetLook.font = QuilbyTheme::font(13, QFont::DemiBold);
    resetLook.foreground = white(0.92);
    resetLook.fill = white(0.08);
    resetLook.rim = white(0.14);
    resetLook.rimWidth = 1;
    resetLook.radius = 13;
    resetLook.padding = QMarginsF(16, 12, 16, 12);
    m_resetButton = new PaintedButton(u"Reset"_s, resetLook, this);
    actions->addWidget(m_resetButton);
    rows->addLayout(actions);
    // One handler serves both captions: startSession is called whether or not a session is
    // running. It comes before closeRequested, so whoever closes the window does so after the
    // session was started or updated.
    connect(m_callToAction, &CallToActionButton::clicked, this, [this] {
        m_store.startSession();
        Q_EMIT closeRequested();
    });
    connect(m_resetButton, &PaintedButton::clicked, &store, &FocusSessionStore::resetSession);
    connect(&store, &FocusSessionStore::sessionActiveChanged, this, &FocusSessionCard::followSession);
    followSession();
}

// Sets the last name apart, joins the others with commas and links the two parts with an
// ampersand. A and B become "A & B", and A alone stays "A".
QString FocusSessionCard::companionSubtitle(const QStringList& names)
{
    // last() needs a non-empty list, so an empty one gets the general sentence.
    if (names.isEmpty())
        return u"Allow your AI coding terminals and editors alongside your main app"_s;
    QString listed = names.last();
    if (names.size() > 1)
        listed = names.first(names.size() - 1).join(u", "_s) + u" & "_s + listed;
    return u"Allow "_s + listed + u" alongside your main app"_s;
}

// Runs once at construction and again on sessionActiveChanged, so the caption, the symbol and the
// reset button change together.
void FocusSessionCard::followSession()
{
    const bool active = m_store.sessionActive();
    m_callToAction->setContent(active ? SymbolGlyph::checkmarkShieldFill : SymbolGlyph::lockFill,
                               active ? u"Update & Keep Focus Locked"_s : u"Lock In Focus Session"_s);
    // A hidden widget takes no room in the layout, so outside a session the main button fills the
    // row.
    m_resetButton->setVisible(active);
}
