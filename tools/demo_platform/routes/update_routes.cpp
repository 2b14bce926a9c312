// The updater's appcast feed and its two downloads. The packages' signatures
// were made once with the secret half of the demo key pair; only the public
// half is kept (it is the demo build's updater key), so this file serves
// pre-signed fixtures and cannot sign anything else. A package is built the
// same, byte for byte, every time: its signature depends on it.
#include "tools/demo_platform/routes/update_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/routes.h"

namespace {

// Builds the appcast feed and two Debian packages in memory and serves all three over GET. The
// package bytes come out layer by layer: octalField() fills header fields for tarArchive(),
// archiveMember() wraps each tar, and DemoUpdates::package() joins the members behind the ar
// signature. appcast() calls the same package() for its lengths, and packageResponse() calls it
// for the download, so feed and files agree. The DemoUpdates switches are read from the state at
// each request, so a change shows in the next answer.
constexpr qsizetype kTarBlock = 512;

// Base64 of each package's Ed25519 signature.
const char kSignature[] = "8T+2knDPSwLZI76F/3YH8GSINONuNGvLDrrbGvRUyYCuwURL9pqut1n7kYMrszBAubzRHFKq"
                          "7A4Vm/kcT8p+Ag==";
// Belongs to the bytes of package(kOldVersion) alone. appcast() uses it for the older item, and
// for the first item too when the old package is offered as new.
const char kOldSignature[] = "pOhK8ORK0KV9o521re9AX+EHJVcZi5zD9M7ZplS7ySODBo7444Tio+7sGyW7zi5/"
                             "qIz94p03Sr7hF6O6Ic1tDA==";

QByteArray padded(QByteArray text, qsizetype width, char fill = ' ')
{
    // Cutting first keeps the fill count below from going negative; shorter text is left as it is.
    text.truncate(width);
    return text + QByteArray(width - text.size(), fill);
}

// One member of a Unix "ar" archive, as dpkg-deb writes it.
QByteArray archiveMember(const QByteArray &name, const QByteArray &data)
{
    // The widths add up to the 60-byte member header: 16 + 12 + 6 + 6 + 8 + 10 and the two closing
    // bytes. For "2.0\n" the size field reads "4" and nine spaces.
    QByteArray member = padded(name, 16) + padded("0", 12) + padded("0", 6) + padded("0", 6)
        + padded("100644", 8) + padded(QByteArray::number(data.size()), 10) + "`\n" + data;
    // Members start at even offsets, so odd data gets one filler byte, which the size field does
    // not count.
    if (data.size() % 2)
        member.append('\n');
    return member;
}

QByteArray octalField(qint64 value, qsizetype width)
{
    // The last byte of the field is a NUL, so the digits get width - 1 places: 0644 in width 8
    // becomes "0000644" and a NUL.
    return QByteArray::number(value, 8).rightJustified(width - 1, '0') + '\0';
}

// A POSIX tar of regular files, owned by root, dated 2025-06-02.
QByteArray tarArchive(const QList<std::pair<QByteArray, QByteArray>> &files)
{
    QByteArray tar;
    for (const auto &[name, content] : files) {
        QByteArray header(kTarBlock, '\0');
        // Overwrites exactly as many bytes as the field has, so the header stays one block long as
        // long as each field fits its slot.
        const auto put = [&header](qsizetype at, const QByteArray &field) {
            header.replace(at, field.size(), field);
        };
        put(0, name);
        put(100, octalField(0644, 8));
        put(108, octalField(0, 8));
        put(116, octalField(0, 8));
        put(124, octalField(content.size(), 12));
        // A fixed time, not the clock: a changing one would alter the bytes and break the
        // signature.
        put(136, octalField(1748854800, 12));
        // The checksum is defined over a header whose own checksum field holds eight spaces, so
        // they must be in place before the sum is taken. The real value replaces them last.
        put(148, QByteArray(8, ' '));
        put(156, "0");
        // The length is given because the text holds a NUL. The literal is split because "\000" in
        // one piece would be read as a single octal escape.
        put(257,
            QByteArray("ustar\0"
                       "00",
                       8));
        put(265, "root");
        put(297, "root");
        int sum = 0;
        for (const char c : std::as_const(header))
            sum += static_cast<unsigned char>(c);
        put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        tar += header + content;
        // Fills the content up to a whole block: 700 bytes get 324 more. The outer remainder makes
        // the filler 0, not 512, when the content already ends on a block.
        tar += QByteArray((kTarBlock - content.size() % kTarBlock) % kTarBlock, '\0');
    }
    // Two zero blocks end a tar, so an empty file list still gives a valid archive of 1024 bytes.
    return tar + QByteArray(2 * kTarBlock, '\0');
}

QByteArray appcast(const DemoUpdates &updates)
{
    // One switch changes the first item's path, length and signature together, so the replayed
    // package still matches its signature; only the version text claims a new release. That text
    // is escaped because it lands in XML, and the single arg() call fills all places in one pass,
    // so a "%2" inside it is not replaced.
    const bool replayed = updates.offerOldPackageAsNew;
    const QString version = QString::fromLatin1(DemoUpdates::kVersion);
    const QString old = QString::fromLatin1(DemoUpdates::kOldVersion);
    const QString newPath
        = QString::fromLatin1(replayed ? DemoUpdates::kOldPackagePath : DemoUpdates::kPackagePath);
    const QString oldPath = QString::fromLatin1(DemoUpdates::kOldPackagePath);
    // The downloads are named relative to the feed, so the feed holds
    // whatever port the platform runs on.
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
      <title>Version %5</title>
      <sparkle:version>%5</sparkle:version>
      <enclosure url="%6" length="%7" type="application/vnd.debian.binary-package"
                 sparkle:os="linux" sparkle:edSignature="%8"/>
    </item>
  </channel>
</rss>
)")
        .arg(updates.newVersionText.toHtmlEscaped(), newPath.section(u'/', -1),
             QString::number(DemoUpdates::package(replayed ? old : version).size()),
             QString::fromLatin1(replayed ? kOldSignature : kSignature), old,
             oldPath.section(u'/', -1), QString::number(DemoUpdates::package(old).size()),
             QString::fromLatin1(kOldSignature))
        .toUtf8();
}

DemoResponse packageResponse(DemoState &state, const QString &version)
{
    QByteArray package = DemoUpdates::package(version);
    // Flips the lowest bit of the middle byte, so the length still matches the feed. Both packages
    // are 3264 bytes, which makes it byte 1632, in the zero blocks that end control.tar: 0x00
    // becomes 0x01.
    if (state.feature<DemoUpdates>().tamperPackage)
        package[package.size() / 2] = static_cast<char>(package.at(package.size() / 2) ^ 0x01);
    DemoResponse response;
    response.setHeader("Content-Type", "application/vnd.debian.binary-package");
    response.body = package;
    return response;
}

} // namespace

QByteArray DemoUpdates::package(const QString &version)
{
    // Part of the signed bytes: any edit here, even to a space, invalidates both signatures.
    const QByteArray control = "Package: corvessen\n"
                               "Version: "
        + version.toLatin1()
        + "\n"
          "Architecture: amd64\n"
          "Maintainer: Corvessen developers <packages@corvessen.example>\n"
          "Installed-Size: 0\n"
          "Section: misc\n"
          "Priority: optional\n"
          "Description: Corvessen demo update\n"
          " It only exercises the updater: there is nothing in it to install.\n";
    // Debian's format expects the members in this order, with the format version first.
    return "!<arch>\n" + archiveMember("debian-binary", "2.0\n")
        + archiveMember("control.tar", tarArchive({{"./control", control}}))
        + archiveMember("data.tar", tarArchive({}));
}

// The handlers keep a reference to the state, so it must outlive the router's use of them.
void registerUpdateRoutes(Router &router, DemoState &state)
{
    router.add("GET", QString::fromLatin1(DemoUpdates::kFeedPath), [&state](const DemoRequest &) {
        DemoResponse response;
        response.setHeader("Content-Type", "application/rss+xml; charset=utf-8");
        response.body = appcast(state.feature<DemoUpdates>());
        return response;
    });
    router.add("GET", QString::fromLatin1(DemoUpdates::kPackagePath),
               [&state](const DemoRequest &) {
                   return packageResponse(state, QString::fromLatin1(DemoUpdates::kVersion));
               });
    router.add("GET", QString::fromLatin1(DemoUpdates::kOldPackagePath),
               [&state](const DemoRequest &) {
                   return packageResponse(state, QString::fromLatin1(DemoUpdates::kOldVersion));
               });
}
