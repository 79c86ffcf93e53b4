// quilby-bridge-manifests HOST FOLDER: writes the browser bridge's native-messaging
// manifests for the host installed at HOST into FOLDER/chromium and FOLDER/firefox, for
// an administrator to copy into the browsers' system-wide folders. Run by the install.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "BridgeProtocol.h"
#include "platform/linux/BrowserBridgeInstaller.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 || !QDir::isAbsolutePath(arguments.at(1))) {
        std::fprintf(stderr, "usage: quilby-bridge-manifests HOST FOLDER (HOST an absolute path)\n");
        return 2;
    }
    for (const bool firefox : {false, true}) {
        const QString folder = arguments.at(2) + (firefox ? u"/firefox"_s : u"/chromium"_s);
        QSaveFile file(folder + u'/' + BridgeProtocol::hostName + u".json"_s);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            file.write(BrowserBridgeInstaller::manifest(arguments.at(1), firefox)) < 0 || !file.commit()) {
            std::fprintf(stderr, "quilby-bridge-manifests: cannot write %s (%s)\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
        // Readable by every user whatever the umask, since they go into a package.
        QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    return 0;
}
