#pragma once

#include <QString>

// The judge's answer to a reason or a browser tab.
struct AIVerdict
{
    bool approved = false;
    // A short line for the user; may be empty.
    QString feedback;

    friend bool operator==(const AIVerdict&, const AIVerdict&) = default;
};
