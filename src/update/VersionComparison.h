#pragma once

#include <QStringView>

// Whether candidate is a later version than current. Versions are dot-separated numbers;
// empty pieces are skipped, missing pieces count as 0, and a piece that is not a plain
// (optionally signed) 64-bit decimal number counts as 0, so "1.2" and "1.2.0" are the
// same version and "1.10" is later than "1.2".
[[nodiscard]] bool isVersionNewer(QStringView candidate, QStringView current);
