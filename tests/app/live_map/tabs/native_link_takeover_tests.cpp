/*
 * Checks which web links are answered with a native map request and which are left to the page. A
 * link, the site's origin and a flag for committed content go into the take-over function, and the
 * request that comes back is compared by its JSON text. Refusals are folded into the word none, so
 * one table can hold both outcomes. The last test calls the asset-only function directly, since
 * there only acceptance matters and the origin varies.
 */
#include "app/live_map/native_link_takeover.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

// The request's JSON, or "none" when the link is not taken over.
QString mapTakeOver(const QString &link, bool committed = true)
{
    const auto request = nativeMapRequestFromWebUrl(QUrl(link), kOrigin, committed);
    if (!request)
        return QStringLiteral("none");
    // QJsonObject keeps its keys sorted, so the text doesn't depend on the order of the link's
    // parameters: client_id=7&asset_id=42 still gives asset_id first.
    return QString::fromUtf8(QJsonDocument(request->toJson()).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(NativeLinkTakeOver, mapLinksBecomeMapRequests)
{
    struct Case
    {
        const char *link;
        const char *request;
    };
    // Accepted ids are normalised, so 0042 becomes 42, and they end at the signed 32-bit maximum:
    // 2147483647 passes and 2147483648 doesn't. An explicit port 443 equals the https default. A
    // bare ? or # is enough to refuse a link, even with nothing after it.
    const Case cases[] = {
        {"https://fleet.example/map/?asset_id=0042", R"({"asset_id":"42"})"},
        {"https://fleet.example/map/?asset_id=42&client_id=7",
         R"({"asset_id":"42","client_id":"7"})"},
        {"https://fleet.example:443/map/?client_id=7&asset_id=42",
         R"({"asset_id":"42","client_id":"7"})"},
        {"https://fleet.example/map/?asset%5Fid=42", R"({"asset_id":"42"})"},
        {"https://fleet.example/map/?asset_id=2147483647", R"({"asset_id":"2147483647"})"},
        {"https://fleet.example/map/?site=3&client_id=9",
         R"({"client_id":"9","site_id":"3","view":VIEW})"},
        {"https://fleet.example/map/", "{}"},
        {"https://fleet.example/map", "{}"},
        // Not taken over: the page follows the link.
        {"https://fleet.example/map/?asset_id=42&client_id=", "none"},
        {"https://fleet.example/map/?asset_id=42&sort=1", "none"},
        {"https://fleet.example/map/?asset_id=42&asset_id=43", "none"},
        {"https://fleet.example/map/?asset_id=42&", "none"},
        {"https://fleet.example/map/?asset_id=42#top", "none"},
        {"https://fleet.example/map/?asset_id=0", "none"},
        {"https://fleet.example/map/?asset_id=12345678901", "none"},
        {"https://fleet.example/map/?asset_id=2147483648", "none"},
        {"https://fleet.example/map/?asset_id=%2B42", "none"},
        {"https://fleet.example/map/?=42", "none"},
        {"https://fleet.example/map?asset_id=42", "none"},
        {"https://fleet.example/map/?site=3", "none"},
        {"https://fleet.example/map/?", "none"},
        {"https://fleet.example/map/#", "none"},
        {"https://fleet.example/maps/", "none"},
        {"http://fleet.example/map/?asset_id=42", "none"},
        {"http://fleet.example/map/", "none"},
        {"https://fleet.example:8443/map/", "none"},
        {"https://user@fleet.example/map/?asset_id=42", "none"},
        {"https://other.example/map/?asset_id=42", "none"},
    };
    // A site link opens the client's default view.
    const QString clientView
        = QString::fromUtf8(QJsonDocument(MapViewPreferences(QStringLiteral("9")).toJson())
                                .toJson(QJsonDocument::Compact));
    // VIEW is filled in here because the default view's JSON is computed at run time; rows without
    // that word pass through unchanged.
    for (const Case &c : cases)
        EXPECT_EQ(mapTakeOver(QLatin1String(c.link)),
                  QString(QLatin1String(c.request)).replace(QStringLiteral("VIEW"), clientView))
            << c.link;
}

TEST(NativeLinkTakeOver, plainMapPageWaitsForCommittedContent)
{
    // The flag matters only for the link without parameters: the same call with asset_id=5 is
    // taken over before anything is committed.
    EXPECT_EQ(mapTakeOver(QStringLiteral("https://fleet.example/map/"), false),
              QStringLiteral("none"));
    EXPECT_EQ(mapTakeOver(QStringLiteral("https://fleet.example/map/?asset_id=5"), false),
              QStringLiteral(R"({"asset_id":"5"})"));
}

TEST(NativeLinkTakeOver, sameOriginHonoursTheOriginsOwnScheme)
{
    const QUrl plainOrigin(QStringLiteral("http://fleet.example:8080"));
    EXPECT_TRUE(nativeAssetMapRequestFromWebUrl(
        QUrl(QStringLiteral("http://fleet.example:8080/map/?asset_id=1")), plainOrigin));
    // Without a port, http means 80, which doesn't match the origin's 8080.
    EXPECT_FALSE(nativeAssetMapRequestFromWebUrl(
        QUrl(QStringLiteral("http://fleet.example/map/?asset_id=1")), plainOrigin));
    // Link and origin agree here, so the refusal comes from the scheme itself.
    EXPECT_FALSE(
        nativeAssetMapRequestFromWebUrl(QUrl(QStringLiteral("ftp://fleet.example/map/?asset_id=1")),
                                        QUrl(QStringLiteral("ftp://fleet.example"))));
}
