#pragma once

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

// Measures on rendered pictures: how well a text stands out from what is behind it, by
// the relative-luminance contrast ratio of the web's accessibility guidelines.
namespace PictureChecks {

inline double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// From 1 (the same) to 21 (black on white).
inline double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The most common colour in area: the background of a line of text.
inline QColor dominantColour(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// The contrast of a text drawn in area (in the image's pixels) against its background:
// the most common colour there, against the pixel that differs from it most, a glyph's
// fully covered core. The image is opaque: the text over whatever lies behind it.
inline double textContrast(const QImage& image, const QRect& area)
{
    const QColor background = dominantColour(image, area);
    double best = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    }
    return best;
}

} // namespace PictureChecks
