/*
 * Tells whether two URLs share one web origin by comparing their parsed parts.
 */
#include "toolkit/foundation/web_origin.h"

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

int effectivePort(const QUrl &url)
{
    // A missing port counts as the scheme's default, so https without a port equals https with
    // 443.
    return url.port(url.scheme() == QLatin1String("http") ? kHttpPort : kHttpsPort);
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace

bool isOnWebOrigin(const QUrl &url, const QUrl &origin)
{
    return isWebScheme(origin.scheme()) && url.scheme() == origin.scheme()
        && url.host() == origin.host() && effectivePort(url) == effectivePort(origin)
        && url.userInfo().isEmpty() && origin.userInfo().isEmpty();
}
