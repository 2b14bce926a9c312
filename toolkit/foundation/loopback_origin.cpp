/*
 * Accepts text only when it parses strictly as an https URL with a loopback host and nothing
 * beyond a port and a single slash.
 */
#include "toolkit/foundation/loopback_origin.h"

namespace {

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
        || host == QLatin1String("localhost");
}

} // namespace

std::optional<QUrl> loopbackHttpsOrigin(const QString &text)
{
    const QUrl origin(text, QUrl::StrictMode);
    const bool bare = origin.isValid() && origin.scheme() == QLatin1String("https")
        && !origin.host().isEmpty() && origin.userInfo().isEmpty()
        && (origin.path().isEmpty() || origin.path() == QLatin1String("/")) && !origin.hasQuery()
        && !origin.hasFragment();
    if (!bare || !isLoopbackHost(origin.host()))
        return std::nullopt;
    return origin.adjusted(QUrl::RemovePath);
}
