/*
 * Registers the bridge host with the browsers by writing a JSON manifest into each folder that
 * manifestFolders() lists, for the current user only. install() gathers the written paths and the
 * errors in a Result, which instructions() turns into text for the user. isInstalled() reads the
 * same files back, so both must get their paths from manifestPath().
 */
#include "platform/linux/BrowserBridgeInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "BridgeProtocol.h"

using namespace Qt::StringLiterals;

namespace BrowserBridgeInstaller {

namespace {

QString manifestPath(const ManifestFolder& folder)
{
    return folder.path + u'/' + BridgeProtocol::hostName + u".json"_s;
}

} // namespace

QByteArray manifest(const QString& hostPath, bool firefox)
{
    QJsonObject object{
        {"name"_L1, BridgeProtocol::hostName},
        {"description"_L1, "Tells Quilby which tab is active in this browser"_L1},
        {"path"_L1, hostPath},
        {"type"_L1, "stdio"_L1},
    };
    // The two families name their permitted callers differently: Firefox by add-on ID, Chromium by
    // extension origin, which must end in a slash.
    if (firefox)
        object.insert("allowed_extensions"_L1, QJsonArray{BridgeProtocol::firefoxAddonID});
    else
        object.insert("allowed_origins"_L1,
                      QJsonArray{QString(u"chrome-extension://"_s + BridgeProtocol::chromiumExtensionID + u'/')});
    return QJsonDocument(object).toJson();
}

QList<ManifestFolder> manifestFolders()
{
    // Chromium-family browsers keep their profiles under the XDG config folder; Firefox
    // looks in a fixed folder of the home directory.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {
        {u"Google Chrome"_s, config + u"/google-chrome/NativeMessagingHosts"_s, false},
        {u"Chromium"_s, config + u"/chromium/NativeMessagingHosts"_s, false},
        {u"Brave"_s, config + u"/BraveSoftware/Brave-Browser/NativeMessagingHosts"_s, false},
        {u"Firefox"_s, QDir::homePath() + u"/.mozilla/native-messaging-hosts"_s, true},
    };
}

Result install(const QString& hostPath)
{
    Result result;
    const QFileInfo host(hostPath);
    // Checked before any file is touched: browsers on Linux need an absolute path here, and a
    // manifest for a host that cannot run would be no use.
    if (!host.isAbsolute() || !host.isFile() || !host.isExecutable()) {
        result.errors << u"The browser bridge host is missing at %1."_s.arg(hostPath);
        return result;
    }
    for (const ManifestFolder& folder : manifestFolders()) {
        const QString path = manifestPath(folder);
        QSaveFile file(path);
        // The chain stops at the first step that fails. QSaveFile writes to a temporary file and
        // puts it in place only in commit(), so a failure leaves an earlier manifest as it was,
        // and the loop goes on to the next browser.
        if (!QDir().mkpath(folder.path) || !file.open(QIODevice::WriteOnly) ||
            file.write(manifest(hostPath, folder.firefox)) < 0 || !file.commit()) {
            result.errors << u"%1: cannot write %2 (%3)"_s.arg(folder.browser, path, file.errorString());
            continue;
        }
        result.manifests << path;
    }
    return result;
}

bool isInstalled(const QString& hostPath)
{
    for (const ManifestFolder& folder : manifestFolders()) {
        QFile file(manifestPath(folder));
        // One matching manifest is enough, so true does not mean that every browser is set up.
        // Malformed JSON, or a file cut off by the 64 KiB limit, yields an empty path, which
        // matches no real host.
        if (file.open(QIODevice::ReadOnly) &&
            QJsonDocument::fromJson(file.read(64 * 1024)).object().value("path"_L1).toString() == hostPath)
            return true;
    }
    return false;
}

QString instructions(const Result& result, const QString& chromiumExtensionFolder,
                     const QString& firefoxExtensionFolder)
{
    QStringList lines;
    if (!result.manifests.isEmpty()) {
        lines << u"Quilby's browser bridge is installed for this user:"_s;
        for (const QString& path : result.manifests)
            lines << u"  "_s + path;
    }
    if (!result.errors.isEmpty()) {
        lines << u"Some of it could not be installed:"_s;
        for (const QString& error : result.errors)
            lines << u"  "_s + error;
    }
    // With nothing written, the text ends after the errors. After a partial failure the loading
    // steps still follow, for all the browsers, including those whose manifest failed.
    if (result.manifests.isEmpty())
        return lines.join(u'\n');
    lines << QString() << u"Now load the extension in your browser:"_s
          << u"  Chrome, Chromium, Brave: open chrome://extensions, turn on Developer mode,"_s
          << u"    choose \"Load unpacked\" and pick %1"_s.arg(chromiumExtensionFolder)
          << u"  Firefox: open about:debugging#/runtime/this-firefox, choose \"Load Temporary Add-on…\""_s
          << u"    and pick %1/manifest.json"_s.arg(firefoxExtensionFolder) << QString()
          << u"The extension reports only the address and title of the tab in front, and only to Quilby."_s;
    return lines.join(u'\n');
}

} // namespace BrowserBridgeInstaller
