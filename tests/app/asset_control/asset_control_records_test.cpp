/*
 * Feeds JSON and plain values to the asset control record readers and checks which are accepted
 * and which message a refused one gives. Tables pair an input with the expected text, and
 * formatError() turns each read into such a text, with "(accepted)" standing for no error. Inputs
 * come from raw JSON literals or from small builders that start from a valid object and replace
 * single keys, so that a case differs from a good record in one respect. The later tests also
 * cover labels, hierarchy filtering and the rollout rule, which return values instead of throwing.
 * No test shares state with another or depends on order.
 */
#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/asset_control/records/asset_control_records.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

// Malformed text does not fail here: QJsonDocument::fromJson() then gives a null document, whose
// object() is empty. A typing slip in a literal therefore shows up as the reader's message for an
// empty object, not as a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Runs the read and returns its outcome as text, so accepted and refused inputs fit in one table.
// Only AssetControlFormatException is turned into text; an exception of another type passes
// through and fails the test.
QString formatError(const std::function<void()> &read)
{
    try {
        read();
    } catch (const AssetControlFormatException &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

// Builds an asset row that AssetControlAsset::fromJson() accepts as it stands, then applies the
// overrides.
QJsonObject assetRow(QJsonObject overrides = {})
{
    QJsonObject asset {{"id", "8"},
                       {"client_id", "7"},
                       {"subscription_status", QJsonObject {{"code", "active"}, {"label", ""}}},
                       {"snapshot", QJsonObject {{"id", 8}, {"client_id", 7}}},
                       {"reference", "EX-1"},
                       {"name", "Excavator"}};
    // An override replaces the whole top-level value and is not merged into it. Passing a snapshot
    // of {"client_id": 7}, for example, also drops the default snapshot's id.
    for (auto entry = overrides.begin(); entry != overrides.end(); ++entry)
        asset.insert(entry.key(), entry.value());
    return asset;
}

// A snapshot nested `depth` levels below itself.
QJsonObject nestedObject(int depth)
{
    // Depth 0 gives {}, and depth 2 gives {"n": {"n": {}}}, so the result holds depth + 1 objects
    // when the outermost is counted.
    QJsonObject inner;
    for (int level = 0; level < depth; ++level)
        inner = QJsonObject {{"n", inner}};
    return inner;
}

TEST(AssetControlValidators, AcceptOnlyTheirShapes)
{
    const QString id = u"Invalid asset control identifier."_qs;
    // The read is stored as a function, not run, so that a throw happens inside formatError() and
    // not while the table is being built.
    struct Case
    {
        std::function<void()> read;
        QString error;
    };
    // The identifier cases sit on the edge of a signed 32-bit integer: 2147483647 passes and one
    // more is refused. Zero, a leading zero and a trailing space are refused too, and so is the
    // JSON number 12, because identifiers travel as strings. The last case is only three
    // characters long against a limit of 10, so it is the control character U+007F that gets it
    // refused, not its length.
    const QList<Case> cases {
        {[] { assetControlId(u"2147483647"_qs); }, u"(accepted)"_qs},
        {[] { assetControlId(u"0"_qs); }, id},
        {[] { assetControlId(u"012"_qs); }, id},
        {[] { assetControlId(u"2147483648"_qs); }, id},
        {[] { assetControlId(u"12 "_qs); }, id},
        {[] { AssetControlJson::id(QJsonValue(12)); }, id},
        {[] { assetControlSort(u"-name"_qs); }, u"(accepted)"_qs},
        {[] { assetControlSort(u"--name"_qs); }, u"Invalid asset sort."_qs},
        {[] { assetControlSort(u"size"_qs); }, u"Invalid asset sort."_qs},
        {[] { assetControlCursor(QString(2049, u'a')); }, u"Invalid asset control cursor."_qs},
        {[] { assetControlCategoryFilter(u"uncategorised"_qs); }, u"(accepted)"_qs},
        {[] { AssetControlJson::count(QJsonValue(-1)); }, u"Invalid asset count."_qs},
        {[] { AssetControlJson::count(QJsonValue(2.5)); }, u"Invalid asset count."_qs},
        {[] { AssetControlJson::text(QJsonValue(u"a\u007fb"_qs), 10); },
         u"Invalid asset control response text."_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatError(c.read), c.error);
}

TEST(AssetControlScopeRecord, ChecksIdentityParentsActivationAndCounts)
{
    // A customer may not sit under a site, nor a client under a client, and a parent type needs a
    // parent id beside it. The count cases differ in kind: 2 + 1 + 1 is 4 and not the stated 5,
    // the second object lacks two of its counts, and in the third the counts add up to 4 but
    // disagree with the separate asset_count of 3.
    const QList<QPair<const char *, QString>> cases {
        {R"({"type":"all","id":"1"})", u"Invalid asset scope identity."_qs},
        {R"({"type":"site"})", u"Invalid asset scope identity."_qs},
        {R"({"type":"fleet"})", u"Invalid asset scope type."_qs},
        {R"({"type":"customer","id":"2","parent_type":"site","parent_id":"3"})",
         u"Invalid asset scope parent."_qs},
        {R"({"type":"client","id":"2","parent_type":"client","parent_id":"3"})",
         u"Invalid asset scope parent."_qs},
        {R"({"type":"site","id":"2","parent_type":"client"})", u"Invalid asset scope parent."_qs},
        {R"({"type":"site","id":"2","is_active":null})", u"Invalid hierarchy activation."_qs},
        {R"({"type":"site","id":"2","asset_counts":{"all":5,"active":2,"activation_ready":1,"deactivated":1}})",
         u"Inconsistent lifecycle asset counts."_qs},
        {R"({"type":"site","id":"2","asset_counts":{"all":4,"active":4}})",
         u"Invalid lifecycle asset counts."_qs},
        {R"({"type":"site","id":"2","asset_count":3,"asset_counts":{"all":4,"active":4,"activation_ready":0,"deactivated":0}})",
         u"Inconsistent scope asset counts."_qs},
        {R"({"type":"site","id":"2","parent_type":"client","parent_id":"9"})", u"(accepted)"_qs},
    };
    // The JSON text is streamed into the failure message, since the loop gives every case the same
    // source line.
    for (const auto &[text, error] : cases)
        EXPECT_EQ(formatError([text] { AssetControlScope::fromJson(json(text)); }), error) << text;

    // A scope without is_active counts as active, whereas an explicit null is refused in the table
    // above. Absent and null are thus different inputs here.
    const AssetControlScope site = AssetControlScope::fromJson(json(R"({"type":"site","id":"2"})"));
    EXPECT_TRUE(site.isActive);
    EXPECT_EQ(site.key(), u"site:2");
    EXPECT_EQ(AssetControlScope::all().label(), u"All assets");
    // A status of "7" does not make the read fail. The scope is kept and reports the status as
    // unknown, which leaves the decision to show it to the visibility filter.
    EXPECT_FALSE(
        AssetControlScope::fromJson(json(R"({"type":"client","id":"3","account_status":"7"})"))
            .isKnownClientStatus());
}

TEST(AssetControlBootstrapRecord, RefusesTheWholeFleetRepeatsAndMissingMetadata)
{
    // The list may hold neither the "all" scope nor the same type and id twice, and both give one
    // message. Announcing hierarchy_visibility_v1 makes activation metadata compulsory, so a bare
    // client that would otherwise do is refused. A permission has to be a JSON boolean; the string
    // "yes" is not read as true.
    const QList<QPair<const char *, QString>> cases {
        {R"({"scopes":[{"type":"all"}],"website_user_id":"1"})",
         u"Duplicate or invalid asset scopes."_qs},
        {R"({"scopes":[{"type":"client","id":"2"},{"type":"client","id":"2"}],"website_user_id":"1"})",
         u"Duplicate or invalid asset scopes."_qs},
        {R"({"capabilities":{"hierarchy_visibility_v1":true},"scopes":[{"type":"client","id":"2"}],"website_user_id":"1"})",
         u"Missing hierarchy activation metadata."_qs},
        {R"({"capabilities":{"bulk_limit":101},"scopes":[],"website_user_id":"1"})",
         u"Invalid asset bulk limit."_qs},
        {R"({"capabilities":{"sorting":"yes"},"scopes":[],"website_user_id":"1"})",
         u"Invalid asset permission."_qs},
    };
    for (const auto &[text, error] : cases)
        EXPECT_EQ(formatError([text] { AssetControlBootstrap::fromJson(json(text)); }), error)
            << text;
    // With no capabilities object at all the read still succeeds, and the bulk limit falls back to
    // 0.
    EXPECT_EQ(AssetControlBootstrap::fromJson(json(R"({"scopes":[],"website_user_id":"1"})"))
                  .features.bulkLimit,
              0);
}

TEST(AssetControlSummaryRecord, CountsMustAddUp)
{
    // Only one group is wrong here. The lifecycle counts give 10 + 0 + 0 = 10 and the tracking
    // counts 10 + 0 = 10, but installed and not installed give 6 + 3 = 9 against a total of 10.
    const char *text = R"({"summary":{"total":10,"active":10,"activation_ready":0,"deactivated":0,
        "installed":6,"not_installed":3,"tracked":10,"not_tracked":0},
        "scope":{"type":"all"},"query":"","status":"all","category":"all"})";
    EXPECT_EQ(formatError([text] { AssetControlSummary::fromJson(json(text)); }),
              u"Inconsistent asset summary counts.");
}

TEST(AssetControlAssetRecord, ChecksTheSnapshotAndItsIdentity)
{
    // The snapshot, five lists of 998 and `scalars` more values.
    const auto visiting = [](int scalars) {
        // With 4 scalars the count is 1 + 5 + 5 * 998 + 4 = 5000 values, which is accepted; a
        // fifth scalar makes 5001, which is refused. Changing the list length or the number of
        // lists moves the case off this edge.
        QJsonArray list;
        for (int index = 0; index < 998; ++index)
            list.append(index);
        QJsonObject snapshot;
        for (int key = 0; key < 5; ++key)
            snapshot.insert(QStringLiteral("l%1").arg(key), list);
        for (int key = 0; key < scalars; ++key)
            snapshot.insert(QStringLiteral("s%1").arg(key), key);
        return snapshot;
    };
    // Identity is compared by value across JSON types: the number 7 in the snapshot matches the
    // row's "7". A site_id in the snapshot differs as well when the row names no site. Nesting is
    // accepted at 12 levels and refused at 13. The _qs literal keeps its full length, so the NUL
    // in the middle of the text really reaches the check. "all" is a filter value for pages and
    // summaries and no status an asset can have.
    const QList<QPair<QJsonObject, QString>> cases {
        {assetRow({{"snapshot", QJsonObject {{"client_id", 7}}}}), u"(accepted)"_qs},
        {assetRow({{"snapshot", QJsonObject {{"client_id", "8"}}}}),
         u"The asset snapshot identity differs."_qs},
        {assetRow({{"snapshot", QJsonObject {{"site_id", 3}}}}),
         u"The asset snapshot identity differs."_qs},
        {assetRow({{"snapshot", nestedObject(12)}}), u"(accepted)"_qs},
        {assetRow({{"snapshot", nestedObject(13)}}), u"The asset snapshot is too large."_qs},
        {assetRow({{"snapshot", visiting(4)}}), u"(accepted)"_qs},
        {assetRow({{"snapshot", visiting(5)}}), u"The asset snapshot is too large."_qs},
        {assetRow({{"snapshot", QJsonObject {{"v", QString(u"a\0b"_qs)}}}}),
         u"Invalid asset snapshot text."_qs},
        {assetRow({{"subscription_status", QJsonObject {{"code", "all"}, {"label", ""}}}}),
         u"Invalid asset subscription status."_qs},
        {assetRow(
             {{"readings",
               QJsonObject {{"engine_hours",
                             QJsonObject {{"unit", "h"}, {"observed_at", "2024-01-01T00:00:00Z"}}},
                            {"odometer_km", QJsonObject {{"unit", "km"}}}}}}),
         u"Stored asset meter has an invalid timestamp."_qs},
        {assetRow({{"reference", QString(601, u'r')}}), u"Invalid asset control response text."_qs},
    };
    // The row is cut to 200 bytes in the message because the size cases hold about 5000 values.
    for (const auto &[asset, error] : cases)
        EXPECT_EQ(formatError([asset] { AssetControlAsset::fromJson(asset); }), error)
            << QJsonDocument(asset).toJson().left(200).toStdString();
}

TEST(AssetControlAssetRecord, LabelsAndSpecificationsReadWhatIsUsable)
{
    // Unlike the checks above, details that cannot be used are left out without an error: the
    // blank make and the model of 601 characters vanish, and the date loses its surrounding
    // spaces.
    const AssetControlAsset asset = AssetControlAsset::fromJson(
        assetRow({{"snapshot",
                   QJsonObject {{"manufacturer_details",
                                 QJsonObject {{"make", "   "},
                                              {"model", QString(601, u'm')},
                                              {"manufacture_date", " 2019 "},
                                              {"serial_number", "VIN1"}}}}}}));
    // The row's status has an empty label, so the text is derived from the code "active".
    EXPECT_EQ(asset.statusLabel(), u"Active");
    const QList<QPair<QString, QString>> expected {{u"Manufactured"_qs, u"2019"_qs},
                                                   {u"Serial / VIN"_qs, u"VIN1"_qs}};
    EXPECT_EQ(asset.specifications(), expected);
}

TEST(AssetControlActionRecord, PathsNameExactlyTheKeysPage)
{
    // The key is "map" in every case, so a well-formed path to /asset_settings/ is refused for
    // naming another page. Dot segments are refused even where they would resolve to /map/ again,
    // and so are an extra parameter, a doubled slash and a leading backslash. The last path has
    // the right shape and fails only on its id, hence the identifier message.
    const QList<QPair<QString, QString>> paths {
        {u"/map/?asset_id=5"_qs, u"(accepted)"_qs},
        {u"/map/?asset_id=5&x=1"_qs, u"Invalid asset action path."_qs},
        {u"//map/?asset_id=5"_qs, u"Invalid asset action path."_qs},
        {u"/map/../map/?asset_id=5"_qs, u"Invalid asset action path."_qs},
        {u"/map/./?asset_id=5"_qs, u"Invalid asset action path."_qs},
        {u"\\map/?asset_id=5"_qs, u"Invalid asset action path."_qs},
        {u"/asset_settings/?asset_id=5"_qs, u"Invalid asset action path."_qs},
        {u"/map/?asset_id=05"_qs, u"Invalid asset control identifier."_qs},
    };
    for (const auto &[path, error] : paths)
        EXPECT_EQ(
            formatError([path] {
                AssetControlAction::fromJson({{"key", "map"}, {"label", "Map"}, {"path", path}});
            }),
            error)
            << path.toStdString();

    // Builds a detail reply whose fuel reading of 100.5 percent is out of range, with the asset's
    // status as the one variable. The action's path names asset 8, the id that assetRow() gives
    // the item.
    const auto detail = [](const char *code) {
        return QJsonObject {
            {"item",
             assetRow({{"subscription_status", QJsonObject {{"code", code}, {"label", ""}}}})},
            {"readings",
             QJsonObject {{"engine_hours", QJsonObject {{"unit", "h"}}},
                          {"odometer_km", QJsonObject {{"unit", "km"}}},
                          {"fuel_percent", QJsonObject {{"unit", "%"}, {"value", 100.5}}},
                          {"supply_voltage", QJsonObject {{"unit", "V"}}}}},
            {"actions",
             QJsonArray {
                 QJsonObject {{"key", "map"}, {"label", "Map"}, {"path", "/map/?asset_id=8"}}}}};
    };
    EXPECT_EQ(formatError([&] { AssetControlDetail::fromJson(detail("active")); }),
              u"Invalid asset reading.");
    // The fuel reading has to be made valid first, or its error would hide the one about the
    // actions.
    QJsonObject deactivated = detail("deactivated");
    // toObject() returns a copy, so the changed readings must be inserted back into the reply to
    // take effect.
    QJsonObject readings = deactivated.value("readings").toObject();
    readings.insert("fuel_percent", QJsonObject {{"unit", "%"}, {"value", 40}});
    deactivated.insert("readings", readings);
    // The action is well formed and points at the right asset, yet a deactivated asset may not
    // offer it.
    EXPECT_EQ(formatError([&] { AssetControlDetail::fromJson(deactivated); }),
              u"Invalid or duplicate asset actions.");
}

TEST(AssetControlPageRecord, CountsItemsAndCursor)
{
    const auto page = [](const char *counts, QJsonArray items) {
        // This local hides the json() helper inside the lambda, so the text is parsed directly.
        QJsonObject json = QJsonDocument::fromJson(counts).object();
        return QJsonObject {{"counts", json},
                            {"items", items},
                            {"scope", QJsonObject {{"type", "all"}}},
                            {"query", ""},
                            {"status", "all"}};
    };
    // The lifecycle counts give 2 + 1 + 1 = 4 against a stated 5. The item list is empty, so
    // nothing else can be at fault.
    EXPECT_EQ(formatError([&] {
                  AssetControlPage::fromJson(
                      page(R"({"all":5,"active":2,"activation_ready":1,"deactivated":1})", {}));
              }),
              u"Inconsistent asset lifecycle counts.");
    // The counts agree with two items here, which leaves the repeated asset id as the only reason
    // to refuse.
    EXPECT_EQ(formatError([&] {
                  AssetControlPage::fromJson(
                      page(R"({"all":2,"active":2,"activation_ready":0,"deactivated":0})",
                           {assetRow(), assetRow()}));
              }),
              u"Duplicate assets.");
    // The reply names neither sort nor category, and the page fills in "reference" and "all".
    const AssetControlPage read = AssetControlPage::fromJson(
        page(R"({"all":1,"active":1,"activation_ready":0,"deactivated":0})", {assetRow()}));
    EXPECT_EQ(read.sort, u"reference");
    EXPECT_EQ(read.category, u"all");
}

TEST(AssetControlEditorRecords, ValueMapsAndForms)
{
    // Null is judged field by field: site_id may be cleared with it, while mobility may not.
    // Settings must be real booleans, an id list may not repeat itself, and a name that is no
    // editable field is refused instead of being ignored.
    const QList<QPair<QJsonObject, QString>> sent {
        {{{"reference", QString(201, u'r')}}, u"Invalid asset control response text."_qs},
        {{{"name", QString(101, u'n')}}, u"Invalid asset control response text."_qs},
        {{{"mobility", QJsonValue()}}, u"Invalid asset control response text."_qs},
        {{{"site_id", QJsonValue()}}, u"(accepted)"_qs},
        {{{"category_ids", QJsonArray {"1", "1"}}}, u"Duplicate asset identifiers."_qs},
        {{{"installed", "yes"}}, u"Invalid asset setting."_qs},
        {{{"colour", "red"}}, u"Invalid editable asset field."_qs},
    };
    for (const auto &[values, error] : sent)
        EXPECT_EQ(formatError([values] { assetControlEditorFields(values); }), error);
    // The second argument relaxes the rule for null: the same mobility value is refused in the
    // table above, where the argument is left out.
    EXPECT_EQ(formatError([] {
                  assetControlEditorFields({{"mobility", QJsonValue()}}, true);
              }),
              u"(accepted)");

    // Returns a complete editor reply that is accepted unchanged, as the last case below confirms.
    // Each extra key replaces the default of the same name.
    const auto form = [](QJsonObject extra) {
        QJsonObject editor {{"fields", QJsonObject {{"reference", "A"}}},
                            {"editable_fields", QJsonArray {"reference"}},
                            {"choices", QJsonObject {}},
                            {"sites", QJsonArray {}},
                            {"asset_id", "4"},
                            {"revision", "r1"},
                            {"categories", QJsonArray {}},
                            {"capabilities", QJsonObject {}}};
        for (auto entry = extra.begin(); entry != extra.end(); ++entry)
            editor.insert(entry.key(), entry.value());
        return editor;
    };
    // A list of 201 choices is refused for its length; each choice in it is distinct and well
    // formed.
    QJsonArray many;
    for (int index = 0; index < 201; ++index)
        many.append(QJsonObject {{"value", QString::number(index)}, {"label", "x"}});
    // Each field declared editable needs an entry in "fields", and the default reply has one for
    // "reference" alone. Choices may only be given for known fields, even when the list of them is
    // empty.
    const QList<QPair<QJsonObject, QString>> forms {
        {form({{"editable_fields", QJsonArray {"reference", "name"}}}),
         u"Missing editable asset fields."_qs},
        {form({{"choices", QJsonObject {{"colour", QJsonArray {}}}}}),
         u"Invalid asset field choices."_qs},
        {form({{"choices", QJsonObject {{"mobility", many}}}}),
         u"Invalid asset control response list."_qs},
        {form({}), u"(accepted)"_qs},
    };
    for (const auto &[editor, error] : forms)
        EXPECT_EQ(formatError([editor] { AssetControlEditorData::fromJson(editor); }), error);

    // An empty site name falls back to "Site #" and the id, and the client name still goes in
    // front.
    const AssetControlSite site
        = AssetControlSite::fromJson({{"id", "9"}, {"name", ""}, {"client_name", "Northwind"}});
    EXPECT_EQ(site.label(), u"Northwind / Site #9");
}

TEST(AssetControlBulkResultRecord, ItemsMustBeTheAppliedAssets)
{
    const auto result = [](QJsonArray applied, QJsonArray items) {
        return QJsonObject {{"applied_ids", applied}, {"items", items}, {"operation", "edit"}};
    };
    const QJsonObject eight = assetRow();
    // The default snapshot carries id 8, so the row for asset 9 gets an empty one to avoid an
    // identity conflict.
    const QJsonObject nine = assetRow({{"id", "9"}, {"snapshot", QJsonObject {}}});
    // Every applied id needs its item: with 8 and 9 applied, a lone item for 8 is not enough.
    EXPECT_EQ(formatError([&] {
                  AssetControlBulkResult::fromJson(result({"8", "9"}, {eight}));
              }),
              u"Invalid bulk asset result.");
    // The numbers match here, one id and one item, but they name different assets.
    EXPECT_EQ(formatError([&] { AssetControlBulkResult::fromJson(result({"8"}, {nine})); }),
              u"Invalid bulk asset result.");
    // The items may come in another order than the applied ids.
    EXPECT_EQ(formatError([&] {
                  AssetControlBulkResult::fromJson(result({"8", "9"}, {nine, eight}));
              }),
              u"(accepted)");
}

TEST(AssetControlVisibility, ReadsWritesAndFiltersTheHierarchy)
{
    // The statuses are given out of order on purpose. The constructor sorts them, so equal
    // selections compare equal and produce the same query text.
    const AssetControlHierarchyVisibility some({u"4"_qs, u"0"_qs}, true, false);
    EXPECT_EQ(some.clientStatuses(), (QStringList {u"0"_qs, u"4"_qs}));
    EXPECT_EQ(some.query().first().second, u"0,4");
    const QJsonObject reversed = json(
        R"({"client_statuses":["4","0"],"show_deactivated_customers":true,"show_deactivated_sites":false})");
    // Reading tolerates the unsorted list and normalises it. With the second argument set, the
    // same object is refused because it is not already in the sorted form.
    EXPECT_EQ(AssetControlHierarchyVisibility::fromJson(reversed), some);
    EXPECT_EQ(formatError([&] { AssetControlHierarchyVisibility::fromJson(reversed, true); }),
              u"Noncanonical hierarchy visibility.");
    // Each text breaks one rule: an extra key, a repeated status, a status given as a number, a
    // status outside the known ones, and a flag given as a string.
    for (
        const char *text : {
            R"({"client_statuses":[],"show_deactivated_customers":true,"show_deactivated_sites":true,"x":1})",
            R"({"client_statuses":["0","0"],"show_deactivated_customers":true,"show_deactivated_sites":true})",
            R"({"client_statuses":[0],"show_deactivated_customers":true,"show_deactivated_sites":true})",
            R"({"client_statuses":["5"],"show_deactivated_customers":true,"show_deactivated_sites":true})",
            R"({"client_statuses":[],"show_deactivated_customers":true,"show_deactivated_sites":"true"})",
        })
        EXPECT_EQ(formatError([text] { AssetControlHierarchyVisibility::fromJson(json(text)); }),
                  u"Invalid hierarchy visibility.")
            << text;

    const auto scope = [](const char *text) { return AssetControlScope::fromJson(json(text)); };
    // Client 1 holds the inactive customer 3, which holds the active site 4. Client 2 has an
    // unknown status. Site 7 names customer 99, which is not in the list, so it has no parent that
    // could hide it.
    QList<AssetControlScope> scopes {
        scope(R"({"type":"client","id":"1","account_status":"0","account_status_known":true})"),
        scope(R"({"type":"client","id":"2","account_status":"7"})"),
        scope(
            R"({"type":"customer","id":"3","parent_type":"client","parent_id":"1","is_active":false})"),
        scope(
            R"({"type":"site","id":"4","parent_type":"customer","parent_id":"3","is_active":true})"),
        scope(R"({"type":"site","id":"7","parent_type":"customer","parent_id":"99"})"),
    };
    // No reply can hold a cycle, since parents have other types; a list
    // made here can.
    for (const char *id : {"5", "6"}) {
        AssetControlScope cyclic;
        cyclic.type = u"site"_qs;
        cyclic.id = QString::fromLatin1(id);
        cyclic.parentType = u"site"_qs;
        // Site 5 points to 6 and site 6 to 5.
        cyclic.parentId = QString::fromLatin1(id) == u"5" ? u"6"_qs : u"5"_qs;
        // Inserting at index 4 keeps site 7 last, so the filter has to get past the cycle to reach
        // it.
        scopes.insert(4, cyclic);
    }
    // Lists the keys in the order visibleScopes() returns them, so the comparisons below check the
    // order as well as the selection.
    const auto keys = [&](const AssetControlHierarchyVisibility &visibility) {
        QStringList shown;
        for (const AssetControlScope &visible : visibility.visibleScopes(scopes))
            shown.append(visible.key());
        return shown;
    };
    // Sites 5 and 6 are each other's parent: a cycle shows neither.
    EXPECT_EQ(keys({}),
              (QStringList {u"client:1"_qs, u"client:2"_qs, u"customer:3"_qs, u"site:4"_qs,
                            u"site:7"_qs}));
    // A client of an unknown status needs every status; a site under a
    // hidden customer goes with it.
    EXPECT_EQ(keys(AssetControlHierarchyVisibility({u"0"_qs}, false, true)),
              (QStringList {u"client:1"_qs, u"site:7"_qs}));
    // An explicitly empty status list hides every client, unlike the default visibility used
    // first. Customer 3 and site 4 go with client 1, though both flags are on, and only site 7
    // with its unlisted parent is left.
    EXPECT_EQ(keys(AssetControlHierarchyVisibility({}, true, true)), (QStringList {u"site:7"_qs}));
}

TEST(AssetControlRollout, OffersSuperusersAndTheListedAccounts)
{
    const QStringList listed {u"demo@corvessen.test"_qs};
    struct Case
    {
        bool hasAccount;
        bool superuser;
        // An empty optional stands for an account without an email.
        std::optional<QString> email;
        bool allowed;
    };
    // Being a superuser is enough without an email, but not without an account. The listed email
    // matches in any letter case, while an accented letter is not folded to its plain form.
    const QList<Case> cases {
        {false, true, u"demo@corvessen.test"_qs, false},
        {true, true, std::nullopt, true},
        {true, false, std::nullopt, false},
        {true, false, u"DEMO@corvessen.TEST"_qs, true},
        {true, false, u"dëmo@corvessen.test"_qs, false},
        {true, false, u"viewer@corvessen.test"_qs, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nativeAssetControlRolloutAllowed(c.hasAccount, c.superuser, c.email, listed),
                  c.allowed)
            << c.email.value_or(QString()).toStdString();
    // With an empty list, even the email that was accepted above is turned down.
    EXPECT_FALSE(nativeAssetControlRolloutAllowed(true, false, u"demo@corvessen.test"_qs, {}));
}

} // namespace
