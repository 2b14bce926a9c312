/*
 * Presents values fixed at build time, together with a few known only at run time, as the
 * program's own metadata. The demo check steers both the feed address and the public key, so the
 * two entries always belong to the same kind of build. Empty settings are reported as absent where
 * the return type allows it.
 */
#include "host/updater/bundle_information.h"

#include "app/branding/demo_build.h"
#include "host/updater/bundle_settings.h"
#include "toolkit/foundation/loopback_origin.h"

#include <QGuiApplication>

namespace {

// The demo platform serves its feed under its own origin, which is only known
// when the run starts.
std::optional<QString> demoFeedUrl()
{
    // When the variable yields no origin, the demo build has no feed; it does not fall back to the
    // configured one.
    std::optional<QUrl> feed = loopbackHttpsOrigin(qEnvironmentVariable("CORVESSEN_DEMO_ORIGIN"));
    if (!feed)
        return std::nullopt;
    // Replaces whatever path the origin had, so the feed always sits at this place on it.
    feed->setPath(QStringLiteral("/desktop-updates/appcast.xml"));
    return feed->toString();
}

std::optional<QString> feedUrl()
{
    if (isDemoPlatformBuild())
        return demoFeedUrl();
    const QString configured = QString::fromUtf8(detail::updateFeedUrl);
    if (configured.isEmpty())
        return std::nullopt;
    return configured;
}

} // namespace

QVariantMap BundleInformation::dictionary()
{
    QVariantMap information {
        {QString::fromLatin1(kUpdatesEnabledKey), QString::fromUtf8(detail::desktopUpdatesEnabled)},
        {QString::fromLatin1(kBrandKey), QString::fromUtf8(detail::bundleBrand)},
        {QString::fromLatin1(kPublicKeyKey),
         QString::fromUtf8(isDemoPlatformBuild() ? detail::demoUpdatePublicKey
                                                 : detail::updatePublicKey)},
    };
    // The key is left out rather than stored empty, so its presence alone tells whether there is a
    // feed.
    if (const auto feed = feedUrl())
        information.insert(QString::fromLatin1(kFeedUrlKey), *feed);
    return information;
}

std::optional<QString> BundleInformation::identifier()
{
    // Set at run time, so it can differ from buildIdentifier, which is compiled in.
    const QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString BundleInformation::buildIdentifier()
{
    return QString::fromUtf8(detail::bundleIdentifier);
}

QString BundleInformation::shortVersion()
{
    return QString::fromUtf8(detail::bundleShortVersion);
}

QString BundleInformation::version()
{
    return QString::fromUtf8(detail::bundleVersion);
}

bool BundleInformation::isDemoBuild()
{
    return isDemoPlatformBuild();
}

std::optional<QString> BundleInformation::localDevelopmentOrigin()
{
#ifdef NDEBUG
    // With NDEBUG defined the configured origin is not even looked at.
    return std::nullopt;
#else
    const QString origin = QString::fromUtf8(detail::localDevelopmentOrigin);
    if (origin.isEmpty())
        return std::nullopt;
    return origin;
#endif
}
