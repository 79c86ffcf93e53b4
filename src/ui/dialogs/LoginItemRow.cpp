/*
 * Shows and changes whether the program starts at login, taking the login item and not the switch
 * as the truth. A flip by the user goes to the item, which answers with an empty string or a
 * problem text. Where the code moves the switch itself, signals are blocked so that this does not
 * count as a request by the user.
 */
#include "ui/dialogs/LoginItemRow.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/LoginItem.h"
#include "ui/kit/GlyphTile.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/WrappedTextLabel.h"

using namespace Qt::StringLiterals;
using QuilbyTheme::white;

namespace {

// Shown after a refresh and after a successful change, so it also clears an earlier refusal.
const QString explanationText = u"Quilby opens by itself when you log in"_s;
const QColor refusalColor = QuilbyTheme::rgb(240, 120, 110);

} // namespace

LoginItemRow::LoginItemRow(LoginItem& item, AnimationClock& clock, QWidget* parent) : QWidget(parent), m_item(item)
{
    setObjectName(u"loginItemRow"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    GlyphTile::Look tile;
    tile.glyphColor = QuilbyTheme::labelSecondary();
    tile.fill = white(0.07);
    row->addWidget(new GlyphTile(u"arrow.clockwise"_s, 28, tile, this));

    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new WrappedTextLabel(QuilbyTheme::font(13, QFont::DemiBold), white(0.95), texts);
    title->setText(u"Start Quilby at login"_s);
    column->addWidget(title);
    m_explanation = new WrappedTextLabel(QuilbyTheme::font(11.5), QuilbyTheme::labelSecondary(), texts);
    column->addWidget(m_explanation);
    row->addWidget(texts, 1);

    m_switch = new ToggleSwitch(clock, white(0.85), this);
    m_switch->setAccessibleName(u"Start Quilby at login"_s);
    row->addWidget(m_switch);
    connect(m_switch, &ToggleSwitch::toggled, this, &LoginItemRow::toggled);
    refresh();
}

void LoginItemRow::refresh()
{
    // Without the blocker, a changed switch would emit toggled and write the state just read back
    // to the login item.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_item.isEnabled());
    m_explanation->setText(explanationText);
    m_explanation->setColor(QuilbyTheme::labelSecondary());
}

void LoginItemRow::toggled(bool enabled)
{
    const QString problem = m_item.setEnabled(enabled);
    if (problem.isEmpty()) {
        m_explanation->setText(explanationText);
        m_explanation->setColor(QuilbyTheme::labelSecondary());
        return;
    }
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    qWarning("Quilby: %s", qPrintable(problem));
    const QSignalBlocker blocker(m_switch);
    // Reads the item again instead of inverting the switch, so it shows the state in force
    // whatever the failed change did.
    m_switch->setChecked(m_item.isEnabled());
    m_explanation->setText(problem);
    m_explanation->setColor(refusalColor);
}
