// The updater's appcast feed and its one download. The package's signature
// was made once with the secret half of the demo key pair; only the public
// half is kept (it is the demo build's updater key), so this file serves a
// pre-signed fixture and cannot sign anything else.
#include "tools/demo_platform/routes/update_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/routes.h"

namespace {

const char kPackageSignature[] = "oy7DqPknjvKj3/OXkko4Kq8R9SHNs6/186feQDkBA3kj+y3omAnP2QJtmiFbhX"
                                 "uckhw2N6aI5ogrhxVzKX8fBQ==";

QByteArray appcast()
{
    const QByteArray package = DemoUpdates::package();
    // The download is named relative to the feed, so the feed holds whatever
    // port the platform runs on.
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Corvessen</title>
    <item>
      <title>Version %1</title>
      <pubDate>Mon, 02 Jun 2025 09:00:00 +0000</pubDate>
      <sparkle:version>%1</sparkle:version>
      <sparkle:shortVersionString>%1</sparkle:shortVersionString>
      <enclosure url="%2" length="%3" type="application/vnd.debian.binary-package"
                 sparkle:os="linux" sparkle:edSignature="%4"/>
    </item>
    <item>
      <title>Version 1.0.4</title>
      <sparkle:version>1.0.4</sparkle:version>
      <enclosure url="corvessen_1.0.4_amd64.deb" length="1024"
                 type="application/vnd.debian.binary-package" sparkle:os="linux"
                 sparkle:edSignature="%4"/>
    </item>
  </channel>
</rss>
)")
        .arg(QString::fromLatin1(DemoUpdates::kVersion),
             QString::fromLatin1(DemoUpdates::kPackagePath).section(u'/', -1),
             QString::number(package.size()), QString::fromLatin1(kPackageSignature))
        .toUtf8();
}

DemoResponse packageResponse(DemoState &state)
{
    QByteArray package = DemoUpdates::package();
    if (state.feature<DemoUpdates>().tamperPackage)
        package[package.size() / 2] = static_cast<char>(package.at(package.size() / 2) ^ 0x01);
    DemoResponse response;
    response.setHeader("Content-Type", "application/vnd.debian.binary-package");
    response.body = package;
    return response;
}

} // namespace

QByteArray DemoUpdates::package()
{
    QByteArray bytes("Corvessen 1.1.0 demo update. It only exercises the updater: there is "
                     "nothing in it to install.\n");
    for (int i = 0; i < 16384; ++i)
        bytes.append(static_cast<char>((i * 131 + 17) & 0xFF));
    return bytes;
}

void registerUpdateRoutes(Router &router, DemoState &state)
{
    router.add("GET", QString::fromLatin1(DemoUpdates::kFeedPath), [](const DemoRequest &) {
        DemoResponse response;
        response.setHeader("Content-Type", "application/rss+xml; charset=utf-8");
        response.body = appcast();
        return response;
    });
    router.add("GET", QString::fromLatin1(DemoUpdates::kPackagePath),
               [&state](const DemoRequest &) { return packageResponse(state); });
}
