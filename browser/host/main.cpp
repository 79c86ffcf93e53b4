// The native-messaging host the browser extension talks to. Browsers start it with the
// extension's origin (Chromium family) or add-on ID (Firefox) and speak framed JSON on
// its standard input and output.

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>

#include "BridgeProtocol.h"
#include "BrowserHost.h"

int main(int argc, char* argv[])
{
    // A closed pipe or socket is an answer to handle, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard output carries frames only. Keep a private copy of it for them and point
    // descriptor 1 at standard error, so nothing any library prints can break the stream.
    const int protocolOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (protocolOut < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("quilby-browser-host");
        return 1;
    }

    QCoreApplication app(argc, argv);
    if (!BridgeProtocol::isAllowedCaller(app.arguments().mid(1))) {
        std::fprintf(stderr, "quilby-browser-host: only Quilby's browser extension may start this program\n");
        return 1;
    }

    BrowserHost host(STDIN_FILENO, protocolOut, BridgeProtocol::socketPath());
    QObject::connect(&host, &BrowserHost::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    host.start();
    return app.exec();
}
