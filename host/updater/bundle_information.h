#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The host's build settings, read the way a packaged application reads its
// own metadata: versions, identifier and the updater's deployment entries.
class BundleInformation
{
public:
    // Entries of dictionary().
    static constexpr const char *kUpdatesEnabledKey = "CorvessenDesktopUpdatesEnabled";
    static constexpr const char *kBrandKey = "CorvessenDesktopBrand";
    static constexpr const char *kFeedUrlKey = "CorvessenUpdateFeedURL";
    static constexpr const char *kPublicKeyKey = "CorvessenUpdatePublicEDKey";

    // The updater's entries, each a text; the feed is absent when this build
    // has none (a demo build started without CORVESSEN_DEMO_ORIGIN).
    static QVariantMap dictionary();

    // The identifier the program runs under (its desktop file name), or none.
    static std::optional<QString> identifier();
    // The identifier this build was made with.
    static QString buildIdentifier();

    // The user-facing version ("1.2.3") and the build version that updates
    // are compared with.
    static QString shortVersion();
    static QString version();

    // Whether this is the demo build, which serves a demo platform named at
    // run time and may trust its certificate authority.
    static bool isDemoBuild();

    // The plain-http platform origin a debug build accepts for development;
    // none in other builds.
    static std::optional<QString> localDevelopmentOrigin();
};
