#pragma once

#include <QString>

namespace ProductInfo {

// Quilby's own bundle identifier, which is also its desktop-file ID.
inline const QString bundleID = QStringLiteral("app.quilby.Quilby");
inline const QString version = QStringLiteral(QUILBY_VERSION_STRING);

} // namespace ProductInfo
