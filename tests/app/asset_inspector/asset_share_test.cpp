/*
 * Checks share links from the data rules up to requests against the demo platform. The model tests
 * need no server: they feed JSON, drafts and account ids to the code and compare the exact refusal
 * message. The API tests sign in, run the client's list, create and revoke operations, and inspect
 * the bodies and request counts the platform recorded. The client ties itself to one account and
 * asks a callback whether it is still wanted, and both checks are tested as well.
 */
#include "app/asset_inspector/asset_share_link.h"
#include "app/asset_inspector/native_asset_share_api.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"

#include <QJsonDocument>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));
const QString kToken = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAw");
const QString kInvalidData
    = QStringLiteral("The platform returned invalid share link data. Refresh and try again.");

LiveMapAsset assetWithId(const QString &id)
{
    return LiveMapAsset::fromJson(id, QJsonObject {{u"id"_qs, id}});
}

// A valid link with the given fields replaced, since insert() overwrites an existing key. The base
// must stay valid, so that a refusal can only come from the change under test.
QJsonObject linkJson(const QJsonObject &changes = {})
{
    QJsonObject link {{u"token"_qs, kToken},
                      {u"url"_qs, kOrigin.toString() + u"/share/"_qs + kToken + u'/'},
                      {u"label"_qs, u"Site visit"_qs},
                      {u"revoked"_qs, false},
                      {u"is_valid"_qs, true},
                      {u"view_count"_qs, 1},
                      {u"window_start"_qs, u"2024-02-29T10:00:00.5+05:30"_qs},
                      {u"window_end"_qs, u"2024-03-01T10:00:00Z"_qs},
                      {u"expires_at"_qs, u"2024-03-08T10:00:00Z"_qs}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        link.insert(it.key(), it.value());
    return link;
}

// Turns both outcomes into text, so one table can hold accepted and refused links. Other exception
// types pass through and fail the test.
QString linkFailure(const QJsonObject &json)
{
    try {
        AssetShareLink::fromJson(json, kOrigin);
    } catch (const LiveMapFormatException &error) {
        return error.message();
    }
    return u"(valid)"_qs;
}

} // namespace

TEST(AssetShareModelsTest, OnlyPositive32BitAssetIdsAndDecimalAccountsAreServed)
{
    LiveMapApi api(kOrigin,
                   [] { return readSessionSlot(std::make_shared<std::optional<QString>>()); });
    // 2147483647 is the largest signed 32-bit number and is accepted; one more is refused. Leading
    // zeros are refused for assets and accounts alike, so an id has one spelling only. Having no
    // account is allowed here, as the client can learn it later.
    const struct
    {
        QString assetId;
        std::optional<QString> user;
        bool accepted;
    } cases[] = {
        {u"0"_qs, std::nullopt, false},
        {u"012"_qs, std::nullopt, false},
        {u"12345678901"_qs, std::nullopt, false},
        {u"2147483648"_qs, std::nullopt, false},
        {u"2147483647"_qs, std::nullopt, true},
        {u"42"_qs, u"abc"_qs, false},
        {u"42"_qs, u"07"_qs, false},
        {u"42"_qs, u"7"_qs, true},
    };
    for (const auto &item : cases) {
        // Stays in place unless the constructor throws. Asset and account share one refusal
        // message, so the text does not tell which was wrong.
        QString outcome = u"accepted"_qs;
        try {
            NativeAssetShareApi share(api, assetWithId(item.assetId), item.user,
                                      [] { return true; });
        } catch (const LiveMapArgumentException &refusal) {
            outcome = refusal.message();
        }
        EXPECT_EQ(outcome,
                  item.accepted ? u"accepted"_qs
                                : u"The share account or asset could not be verified."_qs)
            << item.assetId.toStdString();
    }
}

TEST(AssetShareModelsTest, LinksAreReadFieldByField)
{
    const AssetShareLink link = AssetShareLink::fromJson(linkJson(), kOrigin);
    // The offset is applied and the fraction kept: 10:00:00.5 at +05:30 is 04:30:00.500 in UTC.
    EXPECT_EQ(link.windowStart, QDateTime(QDate(2024, 2, 29), QTime(4, 30, 0, 500), Qt::UTC));
    EXPECT_EQ(link.url.toString(), kOrigin.toString() + u"/share/"_qs + kToken + u'/');

    const QString share = kOrigin.toString() + u"/share/"_qs + kToken + u'/';
    // Each row changes one field. A revoked link that still claims to be valid contradicts itself,
    // and the window_end row equals the start in UTC, leaving an empty window. Port 443 is the
    // https default and so the same origin, while 8443 is not. Dates need an offset, an hour below
    // 24, a real day (2025 has no 29 February) and fewer than seven fraction digits.
    const struct
    {
        QJsonObject changes;
        QString message;
    } cases[] = {
        {{{u"label"_qs, QString(121, u'a')}}, u"Invalid share link details."_qs},
        {{{u"label"_qs, QString(119, u'a') + u'\n'}}, u"(valid)"_qs},
        {{{u"view_count"_qs, -1}}, u"Invalid share link details."_qs},
        {{{u"revoked"_qs, true}}, u"Invalid share link details."_qs},
        {{{u"window_end"_qs, u"2024-02-29T04:30:00.5Z"_qs}}, u"Invalid share link details."_qs},
        {{{u"url"_qs, share + u"?x=1"_qs}}, u"Invalid share link URL."_qs},
        {{{u"url"_qs, share + u"#x"_qs}}, u"Invalid share link URL."_qs},
        {{{u"url"_qs, u"https://me@fleet.example/share/"_qs + kToken + u'/'}},
         u"Invalid share link URL."_qs},
        {{{u"url"_qs, u"https://other.example/share/"_qs + kToken + u'/'}},
         u"Invalid share link URL."_qs},
        {{{u"url"_qs, u"https://fleet.example:8443/share/"_qs + kToken + u'/'}},
         u"Invalid share link URL."_qs},
        {{{u"url"_qs, u"https://fleet.example:443/share/"_qs + kToken + u'/'}}, u"(valid)"_qs},
        {{{u"token"_qs, kToken.chopped(1) + u'B'}}, u"Invalid share link token."_qs},
        {{{u"window_start"_qs, u"2024-02-29T10:00:00"_qs}}, u"Invalid share link date."_qs},
        {{{u"window_start"_qs, u"2024-02-29T24:00:00Z"_qs}}, u"Invalid share link date."_qs},
        {{{u"window_start"_qs, u"2025-02-29T10:00:00Z"_qs}}, u"Invalid share link date."_qs},
        {{{u"window_start"_qs, u"2024-02-29T10:00:00.1234567Z"_qs}},
         u"Invalid share link date."_qs},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(linkFailure(linkJson(item.changes)), item.message)
            << QJsonDocument(item.changes).toJson(QJsonDocument::Compact).toStdString();
    }

    // The same link twice makes the whole list invalid; the reader does not quietly drop one.
    const QJsonObject twice {{u"ok"_qs, true}, {u"links"_qs, QJsonArray {linkJson(), linkJson()}}};
    EXPECT_THROW(detail::readShareLinks(twice, kOrigin), LiveMapFormatException);
    EXPECT_THROW(detail::readShareLinks({{u"ok"_qs, true}, {u"links"_qs, 1}}, kOrigin),
                 LiveMapFormatException);
    // A missing "ok" is refused even though the list itself is well formed.
    EXPECT_THROW(detail::readShareLinks({{u"links"_qs, QJsonArray()}}, kOrigin),
                 LiveMapFormatException);
}

TEST(AssetShareModelsTest, DraftsAreRefusedBeforeAnythingIsSent)
{
    // A fixed time passed to validate(), so the limits can be tested to the millisecond without
    // the real clock.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // An empty message means accepted. The limits themselves are allowed: a window ending exactly
    // now, lifetimes of 1 and 365 days, and a label of 120 characters. One step beyond each is
    // refused, down to a window ending 1 ms ahead.
    const struct
    {
        QDateTime start;
        QDateTime end;
        int days;
        QString label;
        QString message;
    } cases[] = {
        {now.addDays(-1), now, 1, QString(), QString()},
        {now.addDays(-1), now, 365, QString(120, u'a'), QString()},
        {now, now, 7, QString(), u"The end of the window must be after the start."_qs},
        {now.addDays(-1), now.addMSecs(1), 7, QString(),
         u"Choose a historical window ending now or earlier."_qs},
        {now.addDays(-1), now, 0, QString(), u"Choose a link lifetime from 1 to 365 days."_qs},
        {now.addDays(-1), now, 366, QString(), u"Choose a link lifetime from 1 to 365 days."_qs},
        {now.addDays(-1), now, 7, u"a\tb"_qs,
         u"Use a label of up to 120 characters on one line."_qs},
        {now.addDays(-1), now, 7, QString(121, u'a'),
         u"Use a label of up to 120 characters on one line."_qs},
    };
    // The message starts empty for every row, so an accepted draft compares equal to the empty
    // expectation.
    for (const auto &item : cases) {
        QString message;
        try {
            AssetShareDraft(item.start, item.end, item.days, item.label).validate(now);
        } catch (const LiveMapArgumentException &refusal) {
            message = refusal.message();
        }
        EXPECT_EQ(message, item.message) << item.message.toStdString();
    }
    const QJsonObject json = AssetShareDraft(now.addDays(-1), now, 7, u"x"_qs).toJson(u"42"_qs);
    // Times are sent in UTC with three fraction digits even when these are zero, and the asset id
    // goes out as text.
    EXPECT_EQ(json.value(u"window_end").toString(), u"2024-05-01T12:00:00.000Z");
    EXPECT_EQ(json.value(u"asset_id").toString(), u"42");
}

namespace {

class AssetShareApiTest : public EndpointsPlatformTest
{
protected:
    std::unique_ptr<NativeAssetShareApi> shareApi(LiveMapApi &api, std::optional<QString> user)
    {
        const QString assetId = assetOf(DemoFleet::kManagerClientId);
        // The callback reads `current` at the time of each call, so a test can close the sheet
        // after the client was made.
        return std::make_unique<NativeAssetShareApi>(
            api, LiveMapAsset::fromJson(assetId, fleet().asset(assetId)), std::move(user),
            [this] { return current; });
    }

    static AssetShareDraft lastDay()
    {
        // Read once for both ends, so the window is exactly one day. The clock has moved on by the
        // time the draft is checked, so the end is not in the future.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return AssetShareDraft(now.addDays(-1), now, 7, u"Site visit"_qs);
    }

    bool current = true;
};

} // namespace

TEST_F(AssetShareApiTest, ALinkIsCreatedListedAndRevokedForTheProvedAccount)
{
    auto api = signedInApi();
    auto share = shareApi(*api, std::nullopt);
    // No account was given to this client, so the list call also has to find out whose session it
    // is.
    EXPECT_TRUE(awaitTask(share->list()).isEmpty());
    EXPECT_EQ(share->websiteUserId(), QString::number(DemoPlatformFixture::kDemoManagerId))
        << "the first operation pins the account";

    const AssetShareCreated created = awaitTask(share->create(lastDay()));
    EXPECT_EQ(created.url.host(), demo().origin().host());
    const QList<AssetShareLink> links = awaitTask(share->list());
    ASSERT_EQ(links.size(), 1);
    // The token ties the created link to the listed one.
    EXPECT_EQ(links.first().token, created.token);
    EXPECT_TRUE(links.first().isValid);
    EXPECT_EQ(links.first().label, u"Site visit");
    // Parses the body as the platform received it, so the checks cover what was really sent and
    // not the draft.
    const QJsonObject sent
        = QJsonDocument::fromJson(demo().state().feature<DemoAssetTracker>().createdBodies.first())
              .object();
    EXPECT_EQ(sent.value(u"expiry_days").toInt(), 7);
    EXPECT_FALSE(sent.contains(u"session")) << "the request carries no session data in its body";

    awaitTask(share->revoke(links.first()));
    EXPECT_TRUE(awaitTask(share->list()).first().revoked);

    // A link the platform no longer lists is never posted.
    demo().state().feature<DemoAssetTracker>().links.clear();
    // The count is taken after the successful revoke above, so only a further request could change
    // it.
    const int revokes = knobs().requestCounts.value(u"/share-link/revoke/"_qs);
    // The client still holds the old link object, but the platform's list decides whether it may
    // be revoked.
    EXPECT_EQ(failureOf(share->revoke(links.first())),
              u"Share links are unavailable. Refresh and try again.");
    EXPECT_EQ(knobs().requestCounts.value(u"/share-link/revoke/"_qs), revokes);
}

TEST_F(AssetShareApiTest, FailuresBecomeTheSheetsMessages)
{
    auto api = signedInApi();
    // The same status reads differently by operation: a 500 on list is a loading problem, while on
    // create the link may exist already, so the message asks for a refresh first.
    const struct
    {
        QString route;
        int status;
        bool create;
        QString message;
    } cases[] = {
        {u"/share-link/list/"_qs, 403, false,
         u"You do not have permission to share this asset."_qs},
        {u"/share-link/list/"_qs, 404, false,
         u"Share links are unavailable. Refresh and try again."_qs},
        {u"/share-link/list/"_qs, 500, false,
         u"Share links could not load. Check your connection and try again."_qs},
        {u"/share-link/create/"_qs, 500, true,
         u"The share link change could not be confirmed. Refresh existing links before trying again."_qs},
    };
    for (const auto &item : cases) {
        knobs().failures.clear();
        knobs().failures.insert(item.route, item.status);
        // A new client for each row, so no state carries over from the failure before. The account
        // is given and matches the signed-in one, leaving the injected status as the only cause.
        auto share = shareApi(*api, QString::number(DemoPlatformFixture::kDemoManagerId));
        const LiveMapException failure = item.create ? liveMapFailureOf(share->create(lastDay()))
                                                     : liveMapFailureOf(share->list());
        EXPECT_EQ(failure.message(), item.message) << item.route.toStdString() << item.status;
        // The status stays on the exception beside the friendly message, so a caller can still
        // tell a 403 from a 500.
        EXPECT_EQ(failure.statusCode(), item.status);
    }
    knobs().failures.clear();

    // The session belongs to the demo manager, so a client opened for account 999 has to refuse
    // and not act for whoever is signed in now.
    auto other = shareApi(*api, u"999"_qs);
    EXPECT_EQ(failureOf(other->list()), u"Your account changed. Reopen share links.");
    auto closed = shareApi(*api, std::nullopt);
    // Cleared after the client was made, as when the sheet closes while its client lives on.
    current = false;
    EXPECT_EQ(failureOf(closed->list()), u"Share links are no longer open.");
    // Neither the client of the other account nor the closed one may get as far as the list route.
    EXPECT_EQ(knobs().requestCounts.value(u"/share-link/list/"_qs), 0);
}
