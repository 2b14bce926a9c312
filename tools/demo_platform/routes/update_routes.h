#pragma once

#include <QByteArray>
#include <QString>

// The updater's feed on the demo platform: the release 1.1.0 and the older
// 1.0.4, each a real (if empty) Debian package signed with the demo key pair
// (the demo build's updater key).
struct DemoUpdates
{
    static constexpr const char *kFeedPath = "/desktop-updates/appcast.xml";
    static constexpr const char *kPackagePath = "/desktop-updates/corvessen_1.1.0_amd64.deb";
    static constexpr const char *kOldPackagePath = "/desktop-updates/corvessen_1.0.4_amd64.deb";
    static constexpr const char *kVersion = "1.1.0";
    static constexpr const char *kOldVersion = "1.0.4";

    // The package of `version` (kVersion or kOldVersion) as it was signed:
    // its control file names that version, and it installs nothing.
    static QByteArray package(const QString &version = QString::fromLatin1(kVersion));

    // Serve the package with one byte changed, as a tampered mirror would.
    bool tamperPackage = false;
    // The feed offers the older signed package, with its own signature, as
    // the new release: what a feed that replays an old release does.
    bool offerOldPackageAsNew = false;
    // The feed names this version for the new release (a feed's own text).
    QString newVersionText = QString::fromLatin1(kVersion);
};
