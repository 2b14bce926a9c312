/*
 * Builds the table of brands once, on the first call that needs it, and looks brands up in it by
 * key. Brand::current() goes through forKey() to values(), whose static initialiser runs
 * makeBrands(). In a demo build, the table's construction also reads an environment variable that
 * can replace the platform host of this build's brand. The finished table is not changed again, so
 * references into it stay valid until static destruction.
 */
#include "app/branding/brand.h"
#include "app/branding/brand_p.h"

#include "app/branding/branding_log.h"
#include "app/branding/demo_build.h"
#include "app/config/config_settings.h"
#include "toolkit/foundation/loopback_origin.h"

#include <QUrl>

namespace {

QColor argb(QRgb value)
{
    // QColor's constructor from a QRgb ignores the alpha byte; fromRgba() keeps it. 0xFF007EA3
    // becomes opaque red 0, green 126, blue 163.
    return QColor::fromRgba(value);
}

std::optional<QString> readDemoPlatformHost()
{
    // Outside a demo build the variable has no effect and nothing is logged. In one, a rejected
    // value is logged and then treated like an unset one, so the brand keeps its built-in host.
    if (!isDemoPlatformBuild() || !qEnvironmentVariableIsSet("CORVESSEN_DEMO_ORIGIN"))
        return std::nullopt;
    const auto host = detail::demoPlatformHostFrom(qEnvironmentVariable("CORVESSEN_DEMO_ORIGIN"));
    if (!host)
        debugPrint(
            lcBranding(),
            QStringLiteral(
                "[CV-CONFIG] ignoring CORVESSEN_DEMO_ORIGIN: not an https origin on this machine"));
    return host;
}

// Entries are filled by position, in the order of Brand's fields. Neighbouring strings and colours
// share a type, so two swapped values would still compile.
QList<Brand> makeBrands()
{
    QList<Brand> brands {
        {Brand::corvessen,
         QStringLiteral("corvessen"),
         QStringLiteral("Corvessen"),
         QString::fromUtf8(detail::platformHostCorvessen),
         argb(0xFF007EA3),
         argb(0xFF1E1C54),
         argb(0xFF007EA3),
         argb(0xFF1E1C54),
         QStringLiteral("assets/brands/corvessen_logo.png"),
         true,
         {}},
        {Brand::verdanique,
         QStringLiteral("verdanique"),
         QStringLiteral("Verdanique"),
         QString::fromUtf8(detail::platformHostVerdanique),
         argb(0xFF000000),
         argb(0xFF1E1C54),
         argb(0xFF2CE226),
         argb(0xFF19C213),
         QStringLiteral("assets/brands/verdanique_logo.png"),
         true,
         {}},
        {Brand::lumasoric,
         QStringLiteral("lumasoric"),
         QStringLiteral("Lumasoric"),
         QString::fromUtf8(detail::platformHostLumasoric),
         argb(0xFF2A529E),
         argb(0xFF1E1C54),
         argb(0xFFF7921D),
         argb(0xFFFF8900),
         QStringLiteral("assets/brands/lumasoric_logo.png"),
         true,
         {}},
        {Brand::oxel,
         QStringLiteral("oxel"),
         QStringLiteral("Oxel"),
         QString::fromUtf8(detail::platformHostOxel),
         argb(0xFF444444),
         argb(0xFF333131),
         argb(0xFF0194CC),
         argb(0xFF117FBC),
         QStringLiteral("assets/brands/oxel_logo.png"),
         false,
         {}},
        {Brand::mirabolta,
         QStringLiteral("mirabolta"),
         QStringLiteral("Mirabolta"),
         QString::fromUtf8(detail::platformHostMirabolta),
         argb(0xFF553C82),
         argb(0xFF9C8FB3),
         argb(0xFF553C82),
         argb(0xFF9C8FB3),
         QStringLiteral("assets/brands/mirabolta_logo.png"),
         true,
         {}},
        {Brand::zelmor,
         QStringLiteral("zelmor"),
         QStringLiteral("Zelmor"),
         QString::fromUtf8(detail::platformHostZelmor),
         argb(0xFFFF8500),
         argb(0xFFE67300),
         argb(0xFFFF8500),
         argb(0xFFE67300),
         QStringLiteral("assets/brands/zelmor_logo.png"),
         true,
         {{QStringLiteral("quilmark"), QStringLiteral("Zelmor Command")}}},
    };
    // This runs while the static in values() is still being initialised, so it compares keys
    // directly: calling values(), forKey() or current() here would re-enter that initialisation.
    if (const auto demoHost = detail::demoPlatformHost()) {
        for (Brand &brand : brands) {
            if (brand.key == Brand::buildKey())
                brand.platformHost = *demoHost;
        }
    }
    return brands;
}

} // namespace

std::optional<QString> detail::demoPlatformHostFrom(const QString &text)
{
    const std::optional<QUrl> origin = loopbackHttpsOrigin(text);
    if (!origin)
        return std::nullopt;
    return origin->authority(QUrl::FullyEncoded);
}

std::optional<QString> detail::demoPlatformHost()
{
    // Read once: the origin must not change under a running system.
    static const std::optional<QString> host = readDemoPlatformHost();
    return host;
}

QString Brand::buildKey()
{
    return QString::fromUtf8(detail::buildBrandKey);
}

const QList<Brand> &Brand::values()
{
    static const QList<Brand> brands = makeBrands();
    return brands;
}

const Brand &Brand::forKey(const QString &key)
{
    for (const Brand &brand : values()) {
        // The match is exact and case-sensitive: "oxel" finds a brand, while "Oxel" or an empty
        // key reaches the throw.
        if (brand.key == key)
            return brand;
    }
    throw BrandArgumentError(QStringLiteral("Unknown brand \"%1\"").arg(key));
}

const Brand &Brand::current()
{
    // A throwing initialiser leaves the static unset, so a build with an
    // unknown key fails the same way on every use.
    static const Brand &brand = forKey(buildKey());
    return brand;
}
