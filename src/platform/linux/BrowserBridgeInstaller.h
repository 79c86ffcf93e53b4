#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Installs the browser bridge for this user: the manifests that tell Chrome, Chromium,
// Brave and Firefox where the native-messaging host is and which extension may start it.
// The extension itself is loaded by the user, in the browser.
namespace BrowserBridgeInstaller {

struct ManifestFolder
{
    QString browser;
    QString path;
    bool firefox = false;
};

struct Result
{
    // The manifests written.
    QStringList manifests;
    // One line per manifest that could not be written, or why nothing was.
    QStringList errors;
};

// Where each browser looks for this user's native-messaging hosts.
[[nodiscard]] QList<ManifestFolder> manifestFolders();

// The manifest that lets a browser family start the host at hostPath for our extension
// only: Firefox names the add-on, the Chromium family the extension's origin.
[[nodiscard]] QByteArray manifest(const QString& hostPath, bool firefox);

// Writes a manifest naming hostPath into every browser's folder, creating the folders.
// hostPath must be the absolute path of the host program.
[[nodiscard]] Result install(const QString& hostPath);

// Whether some browser has a manifest that starts the host at hostPath.
[[nodiscard]] bool isInstalled(const QString& hostPath);

// What to tell the user after an install: where the manifests went, what failed, and how
// to load the extension from its two folders.
[[nodiscard]] QString instructions(const Result& result, const QString& chromiumExtensionFolder,
                                   const QString& firefoxExtensionFolder);

} // namespace BrowserBridgeInstaller
