// quilby-update-fetch URL: prints the update feed at URL, as Quilby's update check wants
// it. Quilby starts it for every check, so that the network and TLS libraries of a fetch
// live only as long as the fetch and never in the Quilby that runs all day.
//
// Exits 0 with the body on standard output when the server answered 200 within the
// check's limits of time and size; otherwise says why in one line on standard error and
// exits 1 (2 for a command line that is not one http or https address).

#include <cstdio>

#include <QCoreApplication>

#include "core/ProductInfo.h"
#include "core/QtScheduler.h"
#include "update/UpdateChecker.h"
#include "update/network/NetworkFeedFetcher.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int notFetched = 1;
constexpr int badCommandLine = 2;

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quilby-update-fetch"_s);
    QCoreApplication::setApplicationVersion(ProductInfo::version);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QUrl url = arguments.size() == 1 ? QUrl(arguments.first(), QUrl::StrictMode) : QUrl();
    if (!NetworkFeedFetcher::isFetchable(url)) {
        std::fputs("usage: quilby-update-fetch http[s]://HOST/PATH\n", stderr);
        return badCommandLine;
    }

    QtScheduler scheduler;
    NetworkFeedFetcher fetcher(scheduler, UpdateChecker::requestTimeout);
    int status = notFetched;
    QObject::connect(&fetcher, &FeedFetcher::fetched, &app, [&status](const QByteArray& body) {
        const auto size = std::size_t(body.size());
        if (std::fwrite(body.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
            status = 0;
        else
            std::fputs("quilby-update-fetch: cannot write the feed to standard output\n", stderr);
        QCoreApplication::quit();
    });
    QObject::connect(&fetcher, &FeedFetcher::failed, &app, [&url](const QString& reason) {
        std::fprintf(stderr, "quilby-update-fetch: cannot fetch %s: %s\n", qPrintable(url.toDisplayString()),
                     qPrintable(reason));
        QCoreApplication::quit();
    });
    fetcher.fetch(url, UpdateChecker::maxFeedBytes);
    QCoreApplication::exec();
    return status;
}
