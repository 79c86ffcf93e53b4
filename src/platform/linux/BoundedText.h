#pragma once

#include <QByteArrayView>
#include <QString>

// Text that other programs put on their windows, turned into strings we can trust: cut
// at the first NUL and at most maxBytes long, and never split inside a character.
namespace BoundedText {

inline constexpr qsizetype maxBytes = 4096;

// Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] QString fromUtf8(QByteArrayView bytes);
[[nodiscard]] QString fromLatin1(QByteArrayView bytes);

} // namespace BoundedText
