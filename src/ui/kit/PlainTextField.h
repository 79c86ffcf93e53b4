#pragma once

#include <QLineEdit>

// A frameless text field for our dark surfaces: light text, a dimmed placeholder, no
// background of its own (the frame around it draws one).
class PlainTextField final : public QLineEdit
{
    Q_OBJECT

public:
    PlainTextField(const QString& placeholder, const QFont& font, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PlainTextField)
};
