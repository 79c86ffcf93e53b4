#pragma once

#include <variant>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What the browser extension, the native-messaging host and Quilby say to each other.
// Every message is one frame: a 32-bit length in the machine's own byte order, then that
// many bytes of UTF-8 JSON. The browser speaks it on the host's standard input and output;
// the host and Quilby speak it on a local socket.
namespace BridgeProtocol {

// The name browsers know the host by, and the file name of its manifests.
inline constexpr QLatin1StringView hostName{"app.quilby.browser_bridge"};
// Chromium-family browsers derive this ID from the public key in the extension's manifest.
inline constexpr QLatin1StringView chromiumExtensionID{"eipfediihccoaomchgmeggkianelfhem"};
inline constexpr QLatin1StringView firefoxAddonID{"browser-bridge@quilby.app"};

// Browsers send at most this much to a host in one message; more is refused whole.
inline constexpr qsizetype maxMessageBytes = 1024 * 1024;
// Longer addresses and titles are cut to this many bytes of UTF-8.
inline constexpr qsizetype maxTextBytes = 8 * 1024;

// The active tab of the focused window of one browser.
struct TabReport
{
    QString url;
    QString title;

    friend bool operator==(const TabReport&, const TabReport&) = default;
};

// Why a message was not taken.
enum class Refusal {
    emptyMessage,
    tooLong,
    invalidUtf8,
    invalidJson,
    notAnObject,
    wrongType,
};
[[nodiscard]] QString describe(Refusal refusal);

// A tab report, {"url": text, "title": text}, with both texts cut to maxTextBytes.
[[nodiscard]] std::variant<TabReport, Refusal> parseTabReport(QByteArrayView payload);
[[nodiscard]] QByteArray tabReportMessage(const TabReport& report);
// Asks the extension for the active tab now.
[[nodiscard]] QByteArray queryMessage();
[[nodiscard]] QByteArray frame(QByteArrayView payload);

// At most maxBytes of the text's UTF-8, never ending inside a character.
[[nodiscard]] QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes);

// Whether the arguments a browser started the host with name our extension: Chromium-family
// browsers pass its origin, Firefox passes the manifest's path and the add-on's ID.
[[nodiscard]] bool isAllowedCaller(const QStringList& arguments);

// The per-user socket Quilby listens on for hosts, inside a folder only this user can open.
[[nodiscard]] QString socketFolder();
[[nodiscard]] QString socketPath();

} // namespace BridgeProtocol
