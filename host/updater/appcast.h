#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A failure of the updater, with the sentence the user is shown.
class UpdaterException : public AppException
{
public:
    using AppException::AppException;
};

// One release offered by the appcast feed.
struct AppcastItem
{
    QString title;
    // The build version compared with this build's own.
    QString version;
    // The version users see; empty when the feed gives none.
    QString shortVersion;
    // The download, already resolved against the feed's address.
    QUrl url;
    // The declared size in bytes; -1 when the feed gives none.
    qint64 length = -1;
    // Base64 of the download's Ed25519 signature.
    QString edSignature;
    // The system the download is for; empty means this one.
    QString os;

    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

// Whether `version` is a release version as the updater takes it: one to
// five numbers joined by dots, each of at most nine digits, then at most a
// pre-release mark of letters and digits that begins with a letter
// ("1.1.0", "2.0b1", "3.1rc2"); 32 characters in all at most.
bool isReleaseVersion(const QString &version);

// The releases of an RSS appcast, in feed order. Items without a download
// address, or whose version (or version for users) is not a release version,
// are left out. Throws UpdaterException when the text is not well-formed XML.
QList<AppcastItem> parseAppcast(const QByteArray &xml, const QUrl &feedUrl);

// Orders two version texts as releases are ordered: numbers compare by value
// ("1.10" after "1.9"), a longer version with more numbers is newer ("1.0.1"
// after "1.0"), and a trailing text marks a pre-release ("1.0b1" before
// "1.0"). Negative, zero or positive, like a three-way comparison.
int compareVersions(const QString &a, const QString &b);

// The newest release for this system whose version is newer than
// `currentVersion`, or none when this build is up to date.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items,
                                        const QString &currentVersion);
