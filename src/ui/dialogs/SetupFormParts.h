#pragma once

#include <QString>

class QLabel;
class QWidget;
class SmokedGlassCard;

// The building blocks the setup form's cards share.
namespace SetupFormParts {

// A small symbol and an upper-case title in the theme's secondary colour.
[[nodiscard]] QWidget* sectionHeader(const QString& symbol, const QString& title, QWidget* parent = nullptr);
// A setting's title with a line of explanation below it.
[[nodiscard]] QWidget* settingLabel(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
// A caption above a row, in the secondary style.
[[nodiscard]] QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A thin line between rows.
[[nodiscard]] QWidget* divider(qreal opacity, QWidget* parent = nullptr);
// A smoked-glass card around content.
[[nodiscard]] SmokedGlassCard* card(QWidget* content);

} // namespace SetupFormParts
