#pragma once

#include <QString>
#include <QStringList>

// A modal alert of the update checker.
struct UpdateAlert
{
    QString messageText;
    QString informativeText;
    // In order, the first being the default; empty for the platform's single OK button.
    QStringList buttons;

    friend bool operator==(const UpdateAlert&, const UpdateAlert&) = default;
};
