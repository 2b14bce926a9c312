/*
 * Turns the JSON of the asset editor and of bulk actions into checked records, and checks values
 * on their way back. Each fromJson reads its members through the shared rule helpers and the list
 * readers here, and the first broken rule ends the read with fail(), so no half-read record is
 * returned. Form values pass through one per-field check in both directions, looser for the
 * platform's own forms. Some rules span members: an editor must hold a value for each editable
 * field, and a bulk result must list the same assets twice.
 */
#include "app/asset_control/records/asset_control_editor_records.h"

#include <QJsonArray>
#include <QSet>

using namespace AssetControlJson;

namespace {

// The texts that may be null in a form from the platform. A null in a form built for sending fails
// in text() instead.
const QStringList kLegacyTexts {
    QStringLiteral("mobility"),
    QStringLiteral("api_hour_meter"),
    QStringLiteral("meter_source"),
    QStringLiteral("hour_source"),
    QStringLiteral("driver_id_peripheral"),
    QStringLiteral("pre_start_system_status"),
};

// A list of up to `max` ids without repeats. "Duplicate asset identifiers."
QStringList uniqueIds(const QJsonValue &value, qsizetype max)
{
    // The set answers the repeat check while the list keeps the order received, which a set alone
    // would lose.
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonValue &entry : list(value, max)) {
        const QString assetId = AssetControlJson::id(entry);
        if (seen.contains(assetId))
            fail("Duplicate asset identifiers.");
        seen.insert(assetId);
        ids.append(assetId);
    }
    return ids;
}

// Picks the rule by field name and returns the value to store. A name that matches no branch
// reaches the last fail(), so an unknown key is refused rather than passed through.
QJsonValue fieldValue(const QString &field, const QJsonValue &value, bool allowLegacyNulls)
{
    if (field == u"reference")
        return text(value, 200);
    if (field == u"name")
        return text(value, 100);
    // Null is a valid answer here and is kept as an explicit null, so the key stays in the form
    // instead of disappearing.
    if (field == u"site_id")
        return value.isNull() ? QJsonValue(QJsonValue::Null)
                              : QJsonValue(AssetControlJson::id(value));
    if (field == u"category_ids")
        return QJsonArray::fromStringList(uniqueIds(value, allowLegacyNulls ? 1000 : 100));
    if (field == u"installed" || field == u"use_server_time") {
        if (!value.isBool())
            fail("Invalid asset setting.");
        return value;
    }
    if (kLegacyTexts.contains(field)) {
        if (value.isNull() && allowLegacyNulls)
            return value;
        return text(value, 100);
    }
    fail("Invalid editable asset field.");
}

// Only ids must differ; two sites with the same name both pass.
QList<AssetControlSite> siteList(const QJsonValue &value)
{
    QList<AssetControlSite> sites;
    QSet<QString> ids;
    for (const QJsonValue &entry : list(value, 10000)) {
        AssetControlSite site = AssetControlSite::fromJson(object(entry));
        if (ids.contains(site.id))
            fail("Duplicate asset sites.");
        // The id is recorded before the site is moved into the list, since a moved-from site no
        // longer has a dependable id.
        ids.insert(site.id);
        sites.append(std::move(site));
    }
    return sites;
}

} // namespace

QJsonObject assetControlEditorFields(const QJsonObject &values, bool allowLegacyNulls)
{
    QJsonObject fields;
    // Only the keys present are checked. A missing field is no error here, so a form with a single
    // changed field passes; AssetControlEditorData::fromJson does its own check for completeness.
    for (auto entry = values.begin(); entry != values.end(); ++entry)
        fields.insert(entry.key(), fieldValue(entry.key(), entry.value(), allowLegacyNulls));
    return fields;
}

QString assetControlBulkOperation(const QString &value)
{
    static const QStringList operations {QStringLiteral("edit"), QStringLiteral("move"),
                                         QStringLiteral("activate"), QStringLiteral("deactivate"),
                                         QStringLiteral("activation_ready")};
    // The match is exact, so "Edit" is refused although "edit" passes.
    if (!operations.contains(value))
        fail("Invalid bulk asset operation.");
    return value;
}

AssetControlChoice AssetControlChoice::fromJson(const QJsonObject &json)
{
    return {text(json.value(u"value"), 100), text(json.value(u"label"), 600)};
}

AssetControlFieldChoices readAssetControlFieldChoices(const QJsonValue &value)
{
    const QJsonObject json = object(value);
    AssetControlFieldChoices choices;
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        // Keys are held against the full set of editable names, not against the editable fields of
        // the same reply, so choices for a field that this asset cannot edit are still accepted.
        if (!assetControlEditableFieldNames().contains(entry.key()))
            fail("Invalid asset field choices.");
        QList<AssetControlChoice> field;
        // Starts afresh for each field: the same value may occur under two fields, but not twice
        // under one. Labels are not compared.
        QSet<QString> values;
        for (const QJsonValue &choice : list(entry.value(), 200)) {
            AssetControlChoice read = AssetControlChoice::fromJson(object(choice));
            if (values.contains(read.value))
                fail("Duplicate asset field choices.");
            values.insert(read.value);
            field.append(std::move(read));
        }
        choices.append({entry.key(), std::move(field)});
    }
    return choices;
}

QList<AssetControlChoice> assetControlChoicesFor(const AssetControlFieldChoices &choices,
                                                 const QString &field)
{
    for (const auto &[name, values] : choices) {
        if (name == field)
            return values;
    }
    // A field without an entry gives the same empty list as a field whose entry has no choices;
    // callers cannot tell the two apart.
    return {};
}

AssetControlSite AssetControlSite::fromJson(const QJsonObject &json)
{
    return {AssetControlJson::id(json.value(u"id")), text(json.value(u"name"), 600),
            optionalText(json.value(u"customer_name"), 600),
            optionalText(json.value(u"client_name"), 600)};
}

QString AssetControlSite::label() const
{
    QStringList parts;
    // Trimmed before the test, so a name of blanks counts as empty. Client "North", no customer, a
    // blank name and id 7 give "North / Site #7".
    for (const QString &part : {clientName.trimmed(), customerName.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    parts.append(name.trimmed().isEmpty() ? QStringLiteral("Site #") + id : name.trimmed());
    return parts.join(QStringLiteral(" / "));
}

AssetControlEditorData AssetControlEditorData::fromJson(const QJsonObject &json)
{
    AssetControlEditorData editor;
    // Read with nulls allowed, because this form comes from the platform. The same values may fail
    // assetControlEditorFields() when sent back with its default argument.
    editor.fields = assetControlEditorFields(object(json.value(u"fields")), true);
    editor.editableFields = readAssetControlEditableFields(json.value(u"editable_fields"));
    for (const QString &field : editor.editableFields) {
        // Needs the key, not a value: a field present as null satisfies this.
        if (!editor.fields.contains(field))
            fail("Missing editable asset fields.");
    }
    editor.choices = readAssetControlFieldChoices(json.value(u"choices"));
    editor.sites = siteList(json.value(u"sites"));
    editor.assetId = optionalId(json.value(u"asset_id"));
    const QJsonValue revision = json.value(u"revision");
    // An existing asset must come with a revision that passes the revision rule, as a later write
    // has to quote it. Without an asset id the form is for a new asset, and the revision is read
    // as an optional text.
    if (editor.assetId) {
        if (!revision.isString())
            fail("Invalid asset revision.");
        editor.revision = assetControlRevision(revision.toString());
    } else {
        editor.revision = optionalText(revision, 2048);
    }
    editor.categories = readAssetControlCategoryList(json.value(u"categories"));
    editor.capabilities = AssetControlCapabilities::fromJson(object(json.value(u"capabilities")));
    return editor;
}

QJsonObject AssetControlRevision::toJson() const
{
    // The members can be filled in freely, so both are checked again here; a bad one fails before
    // the object exists.
    return {{QStringLiteral("id"), assetControlId(id)},
            {QStringLiteral("expected_revision"), assetControlRevision(expectedRevision)}};
}

AssetControlBulkOptions AssetControlBulkOptions::fromJson(const QJsonObject &json)
{
    AssetControlBulkOptions options;
    // Order is kept and repeats fail. Whether these are the assets that were asked for is not
    // compared here.
    options.assetIds = uniqueIds(json.value(u"asset_ids"), 100);
    options.sites = siteList(json.value(u"sites"));
    options.capabilities = AssetControlCapabilities::fromJson(object(json.value(u"capabilities")));
    options.categories = readAssetControlCategoryList(json.value(u"categories"));
    options.editableFields = readAssetControlEditableFields(json.value(u"editable_fields"));
    options.choices = readAssetControlFieldChoices(json.value(u"choices"));
    return options;
}

AssetControlBulkResult AssetControlBulkResult::fromJson(const QJsonObject &json)
{
    AssetControlBulkResult result;
    result.appliedIds = uniqueIds(json.value(u"applied_ids"), 100);
    QSet<QString> ids;
    for (const QJsonValue &entry : list(json.value(u"items"), 100)) {
        AssetControlAsset asset = AssetControlAsset::fromJson(object(entry));
        if (ids.contains(asset.id))
            fail("Invalid bulk asset result.");
        ids.insert(asset.id);
        result.items.append(std::move(asset));
    }
    // Compared as sets, so order does not matter: applied ids 4, 9 with items 9, 4 pass, while
    // applied ids 4, 9 with item 4 alone fail. Two empty lists also agree.
    const QSet<QString> applied(result.appliedIds.begin(), result.appliedIds.end());
    if (ids != applied)
        fail("Invalid bulk asset result.");
    const QJsonValue operation = json.value(u"operation");
    // Tested first because toString() would turn a value of another type into an empty string.
    if (!operation.isString())
        fail("Invalid bulk asset operation.");
    result.operation = assetControlBulkOperation(operation.toString());
    return result;
}
