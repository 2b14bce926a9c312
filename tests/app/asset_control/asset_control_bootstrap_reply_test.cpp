// A bootstrap read from its text against the same reply read through Qt's
// objects: the same scopes, or the same refusal.
#include "app/asset_control/data/asset_control_bootstrap_reply.h"
#include "app/platform_data/live_map_exception.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <variant>

namespace {

// The fields of a scope as plain values, so that two readings can be compared with ==. outcomeOf
// fills it by position, so the order of the fields matters.
struct ScopeText
{
    QString type;
    std::optional<QString> id;
    QString name;
    std::optional<QString> parentType;
    std::optional<QString> parentId;
    std::optional<qint64> assetCount;
    bool isActive = true;
    QString accountStatus;
    std::optional<bool> accountStatusKnown;
    // The total out of the scope's counts, kept apart from assetCount, which the reply sends as a
    // member of its own. Empty when the scope has no counts.
    std::optional<qint64> allAssets;
    friend bool operator==(const ScopeText &, const ScopeText &) = default;
};

// What a reading gives, or its refusal.
using Outcome = std::variant<QString, std::vector<ScopeText>>;

// Runs the reading inside the try, so that a refusal becomes its message. Two outcomes are equal
// when both give the same values or both refuse in the same words; a refusal never equals a
// success, as the variant holds another alternative. Other exceptions pass through and fail the
// test.
Outcome outcomeOf(const std::function<AssetControlBootstrap()> &read)
{
    try {
        const AssetControlBootstrap bootstrap = read();
        std::vector<ScopeText> scopes;
        for (const AssetControlScope &scope : bootstrap.scopes)
            scopes.push_back(
                {scope.type, scope.id, scope.name, scope.parentType, scope.parentId,
                 scope.assetCount, scope.isActive, scope.accountStatus, scope.accountStatusKnown,
                 scope.assetCounts ? std::optional(scope.assetCounts->of(AssetControlStatus::all))
                                   : std::nullopt});
        // One more entry carries what belongs to no scope: the website user as type, the bulk
        // limit as assetCount and the hierarchy flag as isActive. A reply with an empty list is
        // thus still compared on these.
        scopes.push_back({bootstrap.websiteUserId,
                          {},
                          {},
                          {},
                          {},
                          bootstrap.features.bulkLimit,
                          bootstrap.features.hierarchyVisibility});
        return scopes;
    } catch (const AssetControlFormatException &error) {
        return error.message();
    }
}

} // namespace

TEST(AssetControlBootstrapReplyTest, TheTextReaderReadsAsQtObjectsDo)
{
    const QByteArray client
        = R"j({"type":"client","id":"1","name":"North","account_status":"3","account_status_known":true})j";
    const QByteArray customer
        = R"j({"type":"customer","id":"101","name":"Depot","parent_type":"client","parent_id":"1","is_active":false,"asset_count":4,"asset_counts":{"all":4,"active":3,"activation_ready":1,"deactivated":0}})j";
    // In a raw string the escape stays six characters, so the JSON reader has to decode it. The
    // count 3.0 is a whole number written with a fraction.
    const QByteArray site
        = R"j({"type":"site","id":"7","name":"Yard \u00e9","parent_type":"customer","parent_id":"101","is_active":true,"asset_count":3.0})j";
    const QByteArray plain = R"j({"type":"site","id":"8"})j";
    // Begins with a comma and closes the object, so a reply that ends with it must already have
    // opened one and hold a member.
    const QByteArray tail = R"j(,"website_user_id":"101","version":1})j";
    const QByteArray visible
        = R"j({"capabilities":{"hierarchy_visibility_v1":true,"bulk_limit":100},)j";
    // The rows state no expected result, since Qt's reading of the same bytes is the expectation.
    // Where members repeat, the later list counts: site 7 remains, the scope with id 9 is gone,
    // and the website user is 2.
    const struct
    {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"a hierarchy with its metadata",
         visible + R"j("scopes":[)j" + client + "," + customer + "," + site + "]" + tail},
        {"no capabilities, a scope without metadata",
         R"j({"scopes":[)j" + plain + "," + site + "]" + tail},
        {"metadata missing under hierarchy visibility",
         visible + R"j("scopes":[)j" + plain + "]" + tail},
        {"a repeated scope", R"j({"scopes":[)j" + plain + "," + plain + "]" + tail},
        {"the whole fleet as a scope", R"j({"scopes":[{"type":"all"}])j" + tail},
        {"a repeated member counts as sent last",
         R"j({"scopes":[{"type":"client","type":"site","id":"0","id":"9"}],"scopes":[)j" + site
             + R"j(],"website_user_id":"1","website_user_id":"2"})j"},
        {"a scope that is no object", R"j({"scopes":[)j" + plain + R"j(,"site"])j" + tail},
        {"scopes that are no list", R"j({"scopes":{"a":1})j" + tail},
        {"no scopes", R"j({"website_user_id":"101"})j"},
        {"an integer beyond 64 bits, which only Qt's reader holds",
         R"j({"scopes":[{"type":"site","id":"8","asset_count":123456789012345678901234567890}])j"
             + tail},
        {"counts that are no whole numbers",
         R"j({"scopes":[{"type":"site","id":"8","asset_count":-0}, {"type":"site","id":"9","asset_count":2.5}])j"
             + tail},
        {"a parent of the wrong type",
         R"j({"scopes":[{"type":"site","id":"8","parent_type":"all","parent_id":"1"}])j" + tail},
        {"a name with a control character",
         R"j({"scopes":[{"type":"site","id":"8","name":"a\u0001b"}])j" + tail},
        {"no website user", R"j({"scopes":[]})j"},
        {"bad capabilities", R"j({"capabilities":[],"scopes":[])j" + tail},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        const QJsonObject whole = QJsonDocument::fromJson(reply).object();
        // Qt gives an empty object for text it cannot parse. Stopping here keeps a mistyped row
        // from being compared as if it were a reply.
        ASSERT_FALSE(whole.isEmpty()) << reply.constData();
        const AssetControlBootstrapReply text(reply);
        // The envelope is the reply without its scopes. Both sides must agree on it even in the
        // rows whose scopes are then refused.
        QJsonObject envelope = whole;
        envelope.remove(QStringLiteral("scopes"));
        EXPECT_EQ(text.envelope(), envelope);
        // The constructor has accepted the text by now, so a refusal compared here comes from
        // read() and concerns the content, not the syntax.
        EXPECT_EQ(outcomeOf([&text] { return text.read(); }),
                  outcomeOf([&whole] { return AssetControlBootstrap::fromJson(whole); }));
    }
}

TEST(AssetControlBootstrapReplyTest, TextThatIsNoJsonObjectIsRefusedAsThePlatformClientDoes)
{
    // An array, a number without a digit after its point, a raw control character in a string, and
    // a second object after the first. The constructor refuses all four, even where the error lies
    // inside the scopes. The braces around body matter: with parentheses the statement could
    // declare a variable of that name.
    for (const QByteArray &body : {QByteArray("[]"), QByteArray(R"j({"scopes":[1.]})j"),
                                   QByteArray("{\"a\":\"\x01\"}"), QByteArray("{} {}")})
        EXPECT_THROW(AssetControlBootstrapReply {body}, LiveMapException) << body.constData();
}

TEST(AssetControlBootstrapReplyTest, NestingIsTakenToTheClientChecksDepthAndNoFurther)
{
    // The reply's object is the first level; "deep" holds arrays down to `levels`.
    const auto nested = [](int levels) {
        // One object and levels - 1 arrays, so 1024 gives 1023 brackets each way. The scopes and
        // the website user are valid, which leaves the depth to decide.
        return "{\"deep\":" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']')
            + R"j(,"scopes":[],"website_user_id":"1"})j";
    };
    EXPECT_NO_THROW(AssetControlBootstrapReply {nested(1024)});
    // The nesting sits in a member outside the scopes, so the limit holds for the whole reply.
    EXPECT_THROW(AssetControlBootstrapReply {nested(1025)}, LiveMapException);
}
