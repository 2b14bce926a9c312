#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The version a Debian package gives itself: the "Version" field of the
// "control" file in its "control.tar" member (plain or gzip-compressed),
// as `dpkg-deb --field` reads it. None for anything that is not such a
// package, or whose control file names no version. The package's bytes
// are what its signature covers, so this version is the publisher's word,
// where the feed's is only the feed's.
std::optional<QString> debianPackageVersion(QByteArrayView package);
