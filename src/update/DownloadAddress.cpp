#include "update/DownloadAddress.h"

using namespace Qt::StringLiterals;

std::optional<QUrl> acceptableDownloadUrl(const QString& address, const QSet<QString>& allowedHosts)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https"_L1 || !allowedHosts.contains(url.host(QUrl::FullyEncoded)))
        return std::nullopt;
    // QUrl folds the scheme and the host to lower case, so compare against the text as
    // written: "HTTPS://QUILBY.APP/" is not an allowed address.
    if (!address.startsWith(u"https://"_s + url.authority(QUrl::FullyEncoded)))
        return std::nullopt;
    return url;
}
