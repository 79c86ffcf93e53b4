/*
 * Strips a line edit of its frame, margins and macOS focus ring, and colours its text, placeholder
 * and selection for a dark surface.
 */
#include "PlainTextField.h"

#include <QPalette>

#include "DialogStyle.h"
#include "QuilbyTheme.h"

PlainTextField::PlainTextField(const QString& placeholder, const QFont& font, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(font);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setTextMargins(0, 0, 0, 0);
    DialogStyle::setTextColor(*this, QuilbyTheme::white(0.95));
    QPalette colours = palette();
    // Each colour group keeps its own colours, so all three are set; otherwise the selection could
    // change its look when the window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::PlaceholderText, DialogStyle::tertiaryText());
        colours.setColor(group, QPalette::Highlight, QColor(10, 132, 255, 150));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}
