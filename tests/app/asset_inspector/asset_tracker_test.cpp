/*
 * Checks how tracker details are read, first from small hand-made pages and JSON replies given to
 * the detail readers, then through NativeAssetTrackerApi against the demo platform. In the page
 * tests, page() and block() build the markup and read() parses it for one asset id. readFailure()
 * turns a refusal into its message, so that a table of bad pages can be compared with one text.
 * The platform tests share a fixture whose fetch() builds a new tracker object for every call, so
 * no tracker state passes from one fetch to the next.
 */
#include "app/asset_inspector/asset_tracker_details.h"
#include "app/asset_inspector/native_asset_tracker_api.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"

#include <QJsonDocument>

namespace {

// Compared in full wherever a refusal is checked, so rewording the message in the readers means
// changing it here too.
const QString kUnexpected
    = QStringLiteral("The platform returned unexpected tracker details. Refresh and try again.");

QString page(const QString &assetBlocks)
{
    return QStringLiteral("<html><body>%1</body></html>").arg(assetBlocks);
}

// The id lands in data-asset-id, which ties the block to the asset asked for. An empty onclick
// leaves out the whole hotbar, not just its action. Nothing is escaped here: onclick goes into a
// double-quoted attribute, so the caller must encode its double quotes first.
QString block(const QString &id, const QString &spans, const QString &onclick = {})
{
    QString hotbar;
    if (!onclick.isEmpty())
        hotbar = QStringLiteral("<div class=\"ac2-asset__hotbar\"><button class=\"ac2-hot\" "
                                "onclick=\"%1\">Share</button></div>")
                     .arg(onclick);
    // The three-argument arg() replaces all markers in one pass, so a percent marker inside the
    // spans is not filled in by a later argument.
    return QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\"><div "
                          "class=\"ac2-asset__serial\">%2</div>%3</div>")
        .arg(id, spans, hotbar);
}

AssetTrackerDetails read(const QString &html, const QString &assetId, bool superuser = false)
{
    return detail::readTrackerDetailPage(HtmlDocument::parse(html), assetId, superuser);
}

// Catches LiveMapException alone, so another kind of exception still fails the test. The text for
// an accepted page differs from kUnexpected, which makes a page that should have been refused show
// up as a mismatch.
QString readFailure(const QString &html, const QString &assetId)
{
    try {
        read(html, assetId);
    } catch (const LiveMapException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(AssetTrackerPagesTest, TheDetailPageGivesCleanedValuesAndTheShareActionOfItsOwnAsset)
{
    // The tab and the outer spaces test the cleaning: the serial becomes "86 1001", and "N/A"
    // counts as no value and becomes empty.
    const QString spans = QStringLiteral("<span title=\"Tracker serial number\"> 86\t1001 </span>"
                                         "<span title=\"Tracker type\">  N/A </span>"
                                         "<span title=\"SIM ICCID\">8961</span>");
    const AssetTrackerDetails plain = read(page(block(u"42"_qs, spans)), u"42"_qs);
    EXPECT_EQ(plain.serialNumber, u"86 1001");
    EXPECT_EQ(plain.trackerType, QString());
    EXPECT_FALSE(plain.simIccid.has_value()) << "SIM values are read for superusers only";
    EXPECT_FALSE(plain.canShare);
    // The same markup read as a superuser gives the ICCID. It has no phone number span, which
    // reads as empty and is no reason to refuse the page.
    const AssetTrackerDetails superuser = read(page(block(u"42"_qs, spans)), u"42"_qs, true);
    EXPECT_EQ(superuser.simIccid, u"8961"_qs);
    EXPECT_EQ(superuser.simPhoneNumber, QString());

    // The quoted id must match the asset as text: '42' does not serve asset 43, nor '042' asset
    // 42. Either kind of quote and extra spaces are accepted, but a pair that opens with one kind
    // and closes with the other is not, nor is another function name.
    const struct
    {
        QString onclick;
        QString assetId;
        bool canShare;
    } shares[] = {
        {u"ac2OpenShare('42', this)"_qs, u"42"_qs, true},
        {u"ac2OpenShare('42', this)"_qs, u"43"_qs, false},
        {u"  ac2OpenShare( \"42\" ,this)"_qs, u"42"_qs, true},
        {u"ac2OpenShare('42\", this)"_qs, u"42"_qs, false},
        {u"ac2OpenHistory('42', this)"_qs, u"42"_qs, false},
        {u"ac2OpenShare('042', this)"_qs, u"42"_qs, false},
    };
    for (const auto &share : shares) {
        QString onclick = share.onclick;
        // A bare double quote would end the onclick attribute early. The HTML parser decodes the
        // entity again, so the reader sees the text as the table has it.
        onclick.replace(u'"', u"&quot;"_qs);
        const AssetTrackerDetails details
            = read(page(block(share.assetId, QString(), onclick)), share.assetId);
        EXPECT_EQ(details.canShare, share.canShare) << share.onclick.toStdString();
    }
}

TEST(AssetTrackerPagesTest, PagesNotAsExpectedAreRefused)
{
    const QString serial = u"<span title=\"Tracker serial number\">1</span>"_qs;
    // In order: the asset's block twice, only another asset's block, no block at all, the serial
    // given twice, and a tracker type of 601 characters.
    const struct
    {
        QString html;
        QString assetId;
    } cases[] = {
        {page(block(u"42"_qs, QString()) + block(u"42"_qs, QString())), u"42"_qs},
        {page(block(u"43"_qs, QString())), u"42"_qs},
        {page(QString()), u"42"_qs},
        {page(block(u"42"_qs, serial + serial)), u"42"_qs},
        {page(
             block(u"42"_qs, u"<span title=\"Tracker type\">%1</span>"_qs.arg(QString(601, u'x')))),
         u"42"_qs},
    };
    for (const auto &item : cases)
        EXPECT_EQ(readFailure(item.html, item.assetId), kUnexpected) << item.html.toStdString();
    // A single block without any spans is accepted with an empty serial, so a missing field alone
    // is not what refuses the pages above.
    EXPECT_EQ(read(page(block(u"42"_qs, QString())), u"42"_qs).serialNumber, QString());
}

TEST(AssetTrackerPagesTest, TheCopyListGivesOneImeiOrNone)
{
    // A null imei means the reply must be refused, while "" means it is accepted and the asset has
    // no IMEI. The counts must agree with the values: total 1 with missing 1 and no values gives
    // "", but the same empty list with missing 0 is refused.
    const struct
    {
        const char *json;
        const char *imei;
    } cases[] = {
        {R"({"field":"imei","total":1,"missing":0,"values":[" 3500 "]})", "3500"},
        {R"({"field":"imei","total":1,"missing":1,"values":[]})", ""},
        {R"({"field":"imei","total":1,"missing":0,"values":["n/a"]})", nullptr},
        {R"({"field":"imei","total":1,"missing":0,"values":[]})", nullptr},
        {R"({"field":"serial","total":1,"missing":1,"values":[]})", nullptr},
        {R"({"field":"imei","total":2,"missing":0,"values":["1","2"]})", nullptr},
        {R"({"field":"imei","total":1,"missing":0,"values":[35]})", nullptr},
        {R"({"field":"imei","total":1.5,"missing":1,"values":[]})", nullptr},
    };
    for (const auto &item : cases) {
        const QJsonObject reply = QJsonDocument::fromJson(item.json).object();
        QString result;
        try {
            result = detail::readTrackerImei(reply);
        } catch (const LiveMapException &error) {
            EXPECT_EQ(error.message(), kUnexpected);
            // The marker stands in for the exception, so one comparison below covers both accepted
            // and refused replies.
            result = u"(refused)"_qs;
        }
        EXPECT_EQ(result, item.imei ? QString::fromUtf8(item.imei) : u"(refused)"_qs) << item.json;
    }
}

TEST(AssetTrackerPagesTest, TheProfileNamesItsAccountOnceOnThePlatformOnly)
{
    // The relative frame addresses below are resolved against this origin. A frame on another host
    // is passed over without an error, so account 8 does not appear in the first result.
    const QUrl origin(u"https://fleet.example"_qs);
    const auto owners = [&](const QString &frames) {
        return detail::readTrackerProfileOwners(HtmlDocument::parse(frames), origin);
    };
    EXPECT_EQ(owners(u"<iframe src=\"/website-user-history/?website_user_id=7\"></iframe>"
                     "<iframe src=\"https://other.example/website-user-history/"
                     "?website_user_id=8\"></iframe>"_qs),
              QStringList {u"7"_qs});
    // Two different accounts are both returned in page order; choosing or refusing is left to the
    // caller.
    EXPECT_EQ(owners(u"<iframe src=\"/website-user-history/?website_user_id=7\"></iframe>"
                     "<iframe src=\"/website-user-history/?website_user_id=9\"></iframe>"_qs),
              (QStringList {u"7"_qs, u"9"_qs}));
    // A leading zero, a number one above the largest signed 32-bit value (2147483647), the
    // parameter given twice even with equal values, and no parameter at all each throw instead of
    // being skipped.
    for (const QString &bad : {u"?website_user_id=07"_qs, u"?website_user_id=2147483648"_qs,
                               u"?website_user_id=7&website_user_id=7"_qs, u""_qs}) {
        EXPECT_THROW(owners(u"<iframe src=\"/website-user-history/%1\"></iframe>"_qs.arg(bad)),
                     LiveMapException)
            << bad.toStdString();
    }
}

namespace {

class AssetTrackerApiTest : public EndpointsPlatformTest
{
protected:
    // A coroutine that holds api and assetId by reference, so both must live until the task ends;
    // the tests await it within the same expression. The asset and the tracker are locals of the
    // coroutine and so last through the co_await.
    QCoro::Task<AssetTrackerDetails> fetch(LiveMapApi &api, const QString &assetId,
                                           std::optional<QString> user, bool superuser = false)
    {
        const LiveMapAsset asset = LiveMapAsset::fromJson(assetId, fleet().asset(assetId));
        NativeAssetTrackerApi tracker(
            api, asset, std::move(user), [] { return true; }, superuser);
        AssetTrackerDetails details = co_await tracker.fetch();
        co_return details;
    }

    static QString manager() { return QString::number(DemoPlatformFixture::kDemoManagerId); }
};

} // namespace

TEST_F(AssetTrackerApiTest, TheDemoTrackerLoadsWithItsShareFlagAfterTheAccountIsProved)
{
    auto api = signedInApi();
    const QString assetId = assetOf(DemoFleet::kManagerClientId);
    const QString serial = fleet().asset(assetId).value("serial_number").toString();
    const AssetTrackerDetails details = awaitTask(fetch(*api, assetId, manager()));
    EXPECT_EQ(details.serialNumber, serial);
    EXPECT_EQ(details.trackerType, u"FMB920");
    EXPECT_TRUE(details.imei.startsWith(u"35")) << details.imei.toStdString();
    EXPECT_TRUE(details.canShare);
    EXPECT_FALSE(details.simIccid.has_value());

    // Changes the demo platform between two fetches of one asset, so the share flag must come from
    // the new reply. This fetch also names no expected account and reads as superuser, which
    // brings in the SIM value.
    demo().state().feature<DemoAssetTracker>().unshareable.insert(assetId);
    const AssetTrackerDetails refused = awaitTask(fetch(*api, assetId, std::nullopt, true));
    EXPECT_FALSE(refused.canShare);
    EXPECT_TRUE(refused.simIccid && refused.simIccid->startsWith(u"8961"));
}

TEST_F(AssetTrackerApiTest, AnotherAccountOrAChangedSessionIsReportedAsTheAccountChange)
{
    auto api = signedInApi();
    const QString assetId = assetOf(DemoFleet::kManagerClientId);
    // The session belongs to the manager, as the test above shows by passing manager(), so 999 is
    // a mismatch.
    EXPECT_EQ(failureOf(fetch(*api, assetId, u"999"_qs)),
              u"Your account changed. Reopen tracker details.");

    // With the right account, a server failure keeps its status code and is not turned into the
    // account message.
    knobs().failures.insert(u"/asset-control-2/copy-list/"_qs, 500);
    const LiveMapException failed = liveMapFailureOf(fetch(*api, assetId, manager()));
    EXPECT_EQ(failed.statusCode(), 500);

    const LiveMapAsset asset = LiveMapAsset::fromJson(assetId, fleet().asset(assetId));
    // Refused by the constructor, before any fetch can start, and with LiveMapArgumentException:
    // zero, text that is no number, and 2147483648, one past the signed 32-bit range.
    for (const QString &user : {u"0"_qs, u"abc"_qs, u"2147483648"_qs}) {
        EXPECT_THROW(NativeAssetTrackerApi(
                         *api, asset, user, [] { return true; }, false),
                     LiveMapArgumentException);
    }
}
