/*
 * Dresses a line edit once, in its constructor, and leaves all editing to Qt. The palette is built
 * in two steps: setTextColor sets the text and clears the backgrounds, then placeholder and
 * selection colours are added.
 */
#include "ui/kit/PlainTextField.h"

#include <QPalette>

#include "ui/kit/KitStyle.h"
#include "ui/kit/QuilbyTheme.h"

PlainTextField::PlainTextField(const QString& placeholder, const QFont& font, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(font);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setTextMargins(0, 0, 0, 0);
    KitStyle::setTextColor(*this, QuilbyTheme::white(0.95));
    // Read only after setTextColor, so that writing it back keeps those colours.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::PlaceholderText, QuilbyTheme::labelTertiary());
        colours.setColor(group, QPalette::Highlight, QuilbyTheme::systemBlue(0.6));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}
