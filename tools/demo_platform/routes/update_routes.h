#pragma once

#include <QByteArray>
#include <QString>

// The updater's feed on the demo platform: one release, 1.1.0, whose package
// is signed with the demo key pair (the demo build's updater key).
struct DemoUpdates
{
    static constexpr const char *kFeedPath = "/desktop-updates/appcast.xml";
    static constexpr const char *kPackagePath = "/desktop-updates/corvessen_1.1.0_amd64.deb";
    static constexpr const char *kVersion = "1.1.0";

    // The package as it was signed.
    static QByteArray package();

    // Serve the package with one byte changed, as a tampered mirror would.
    bool tamperPackage = false;
};
