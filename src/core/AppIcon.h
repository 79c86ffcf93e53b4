#pragma once

#include <QString>

// What a view needs to draw an application's icon. Core knows no images: the views
// turn this into a picture (a theme icon by name, an image file, or the generic icon).
struct AppIcon
{
    enum class Kind { themeName, filePath, generic };

    Kind kind = Kind::generic;
    QString value;

    friend bool operator==(const AppIcon&, const AppIcon&) = default;
};
