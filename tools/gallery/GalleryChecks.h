#pragma once

#include <functional>

#include <QImage>
#include <QString>

class QWidget;
struct StoreFixture;

// Where the gallery's pictures go, and where a picture that does not show what it should
// is reported: the gallery then ends with an error, so the test pass catches it.
struct GalleryOutput
{
    std::function<void(const QImage& image, const QString& name)> save;
    std::function<void(const QString& problem)> fail;
};

namespace GalleryChecks {

// Lets virtual time run until every mascot in root rests: eyes open and not changing,
// no hop, lean or shake under way (breathing, swaying and pulsing go on, as on screen).
// False if they never come to rest.
bool settleMotion(StoreFixture& fixture, const QWidget& root);

} // namespace GalleryChecks
