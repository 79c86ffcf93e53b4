#pragma once

#include <QHashFunctions>
#include <QString>

// An application the user can pick as the primary one.
struct InstalledAppOption
{
    // The bundle identifier; also the option's identity.
    QString id;
    QString name;
    // Where the application lives: on Linux, its desktop entry.
    QString path;

    friend bool operator==(const InstalledAppOption&, const InstalledAppOption&) = default;
    friend size_t qHash(const InstalledAppOption& option, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, option.id, option.name, option.path);
    }
};
