/*
 * Edits the session's target minutes through preset chips and a number field, which both write to
 * the store. Neither updates the display itself: the store's change signal runs follow, which
 * rewrites the mode caption, moves the highlight and corrects the field. The chips and presets()
 * share one index order, and m_shownChip remembers which chip is drawn as selected, so that only a
 * real change animates.
 */
#include "ui/dialogs/LockInTimer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "core/FocusSessionStore.h"
#include "ui/animation/AnimationClock.h"
#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/FieldFrame.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/PlainTextField.h"
#include "ui/kit/QuilbyTheme.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Both states share rim width, radius and padding, so a transition changes only the font weight
// and the colours.
PaintedButton::Look chipLook(bool selected)
{
    PaintedButton::Look look;
    look.font = QuilbyTheme::monospacedFont(12, selected ? QFont::Bold : QFont::Medium);
    look.foreground = selected ? QColor(Qt::black) : white(0.75);
    look.fill = white(selected ? 0.94 : 0.06);
    look.rim = selected ? QColor(Qt::white) : white(0.12);
    look.rimWidth = 0.8;
    look.radius = 10;
    look.padding = QMarginsF(4, 8, 4, 8);
    look.stretches = true;
    return look;
}

} // namespace

LockInTimer::LockInTimer(FocusSessionStore& store, AnimationClock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(clock)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* captions = new QHBoxLayout;
    captions->addWidget(SetupFormParts::caption(u"Lock-In Timer"_s, this));
    captions->addStretch(1);
    m_mode = KitStyle::label({}, QuilbyTheme::monospacedFont(11), QuilbyTheme::labelTertiary(), this);
    captions->addWidget(m_mode);
    column->addLayout(captions);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // Chips are added in the order of presets(), which makes the result of selectedChip a valid
    // index into m_chips. They all start unselected, and follow highlights the right one at the
    // end.
    for (const Preset& preset : presets()) {
        auto* chip = new PaintedButton(preset.label, chipLook(false), this);
        connect(chip, &PaintedButton::clicked, this,
                [this, minutes = preset.minutes] { m_store.setTargetDurationMinutes(minutes); });
        row->addWidget(chip, 1);
        m_chips << chip;
    }
    auto* minutesFrame = new FieldFrame(FieldFrame::Style::recessed, 10, QMargins(8, 7, 8, 7), this);
    minutesFrame->row().setSpacing(3);
    m_minutesField = new PlainTextField(u"min"_s, QuilbyTheme::monospacedFont(12, QFont::DemiBold), minutesFrame);
    m_minutesField->setAlignment(Qt::AlignCenter);
    m_minutesField->setFixedWidth(34);
    m_minutesField->setAccessibleName(u"Minutes"_s);
    minutesFrame->row().addWidget(m_minutesField);
    minutesFrame->row().addWidget(
        KitStyle::label(u"m"_s, QuilbyTheme::monospacedFont(11), QuilbyTheme::labelSecondary(), minutesFrame));
    row->addWidget(minutesFrame);
    column->addLayout(row);

    connect(m_minutesField, &QLineEdit::textEdited, this, &LockInTimer::minutesEdited);
    // Whatever was left unparsable gives way to the value in force.
    connect(m_minutesField, &QLineEdit::editingFinished, this, &LockInTimer::follow);
    connect(&store, &FocusSessionStore::targetDurationMinutesChanged, this, &LockInTimer::follow);
    // Needs the caption, the chips and the field in place, so it comes last.
    follow();
}

QList<LockInTimer::Preset> LockInTimer::presets()
{
    return {{u"15m"_s, 15}, {u"25m"_s, 25}, {u"45m"_s, 45}, {u"60m"_s, 60}, {u"∞ Open"_s, 0}};
}

QString LockInTimer::modeText() const
{
    return m_mode->text();
}

// Looks up the store's value instead of remembering a click, so typing 45 selects the 45m chip at
// index 2, and typing 30 gives -1.
int LockInTimer::selectedChip() const
{
    const QList<Preset> all = presets();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).minutes == m_store.targetDurationMinutes())
            return i;
    }
    return -1;
}

// Runs on each edit: typing 45 sets 4 and then 45. Text that is not a whole number in the user's
// locale, such as an empty field, leaves the store as it was.
void LockInTimer::minutesEdited(const QString& text)
{
    bool ok = false;
    const int minutes = QLocale().toInt(text.trimmed(), &ok);
    if (ok)
        m_store.setTargetDurationMinutes(minutes);
}

void LockInTimer::follow()
{
    const int minutes = m_store.targetDurationMinutes();
    m_mode->setText(minutes < 1 ? u"Open-ended stopwatch"_s : u"%1 min countdown"_s.arg(minutes));
    // The chip left and the chip chosen change their colours together.
    const int selected = selectedChip();
    // Going from 25 to 45 minutes changes chip 1 to the plain look and chip 2 to the selected one.
    // Going from 25 to 30 makes selected -1, so only chip 1 changes.
    for (const int chip : {m_shownChip, selected}) {
        if (chip >= 0 && selected != m_shownChip)
            m_chips.at(chip)->transitionTo(chipLook(chip == selected), m_clock, AnimationCurve::spring(0.24, 0.8));
    }
    // Must follow the loop, whose test compares with the old value.
    m_shownChip = selected;
    // While the user types, the field keeps their text as long as it means this value.
    bool ok = false;
    const int shown = QLocale().toInt(m_minutesField->text().trimmed(), &ok);
    // Setting the same number again would move the cursor while the user types. Unparsable text or
    // a different number is replaced even when the field has the focus.
    if (!m_minutesField->hasFocus() || !ok || shown != minutes)
        m_minutesField->setText(QLocale().toString(minutes));
}
