/*
 * Lays out a permission as a tile, a label and a button, and switches between a plain and a
 * granted look. It has no link to the permission itself: a click is passed on as actionRequested,
 * and the owner reports the outcome through setState. New wording does not reach the button, so
 * the owner has to call setState after setWording to renew its text.
 */
#include "ui/dialogs/PermissionRow.h"

#include <QHBoxLayout>

#include "ui/dialogs/SetupFormParts.h"
#include "ui/kit/GlyphTile.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/PaintedButton.h"
#include "ui/kit/QuilbyTheme.h"
#include "ui/kit/WrappedTextLabel.h"

using QuilbyTheme::white;

namespace {

GlyphTile::Look tileLook(bool granted)
{
    GlyphTile::Look look;
    look.glyphColor = granted ? QuilbyTheme::success() : QuilbyTheme::labelSecondary();
    look.fill = white(0.06);
    return look;
}

PaintedButton::Look badgeLook(bool granted)
{
    PaintedButton::Look look;
    look.font = QuilbyTheme::font(12, QFont::DemiBold);
    look.foreground = granted ? QuilbyTheme::success() : white(0.95);
    look.fill = granted ? QuilbyTheme::success(0.18) : white(0.09);
    look.rim = white(0.16);
    look.rimWidth = 0.8;
    look.radius = -1;
    look.padding = QMarginsF(12, 6, 12, 6);
    look.spacing = 5;
    if (granted) {
        look.glyph = SymbolGlyph::checkmark;
        look.glyphSize = 9;
        look.glyphWeight = 1.35;
    }
    // A granted badge reads as a state, not as a dead button.
    look.disabledOpacity = 1;
    return look;
}

} // namespace

PermissionRow::PermissionRow(const PermissionRowWording& wording, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_tile = new GlyphTile(wording.symbol, 30, tileLook(false), this);
    row->addWidget(m_tile);
    m_label = SetupFormParts::settingLabel(wording.title, wording.subtitle, this);
    row->addWidget(m_label, 1);
    // The button has no text until the owner first calls setState.
    m_button = new PaintedButton({}, badgeLook(false), this);
    row->addWidget(m_button);
    connect(m_button, &PaintedButton::clicked, this, &PermissionRow::actionRequested);
}

void PermissionRow::setWording(const PermissionRowWording& wording)
{
    // The label's two lines: the title, then what it is for.
    const QList<WrappedTextLabel*> lines = m_label->findChildren<WrappedTextLabel*>();
    // Relies on the label holding exactly two text labels, the title created first. With any other
    // count the wording stays as it was.
    if (lines.size() == 2) {
        lines.at(0)->setText(wording.title);
        lines.at(1)->setText(wording.subtitle);
    }
}

void PermissionRow::setState(bool granted, const QString& badgeText)
{
    m_granted = granted;
    m_tile->setLook(tileLook(granted));
    m_button->setText(badgeText);
    // The accessible name does not follow the text, so without this a screen reader would announce
    // the old state.
    m_button->setAccessibleName(badgeText);
    m_button->setLook(badgeLook(granted));
    // A granted badge cannot be clicked, so it asks for nothing again.
    m_button->setEnabled(!granted);
}
