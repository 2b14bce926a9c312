#pragma once

#include "app/asset_control/records/asset_control_records.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The asset editor's form, the options and result of a bulk action and the
// values sent back, read by the rules of the asset-control records.

// The value map of an asset form, checked field by field: "reference" (up
// to 200) and "name" (up to 100) never null, "site_id" an id or null,
// "category_ids" up to 100 ids without repeats, "installed" and
// "use_server_time" booleans, the other six texts of up to 100. Only the
// platform's own forms (`allowLegacyNulls`) may hold null texts and up to
// 1000 categories. "Invalid editable asset field.", "Invalid asset
// setting.", "Duplicate asset identifiers." and the shared rules' errors.
QJsonObject assetControlEditorFields(const QJsonObject &values, bool allowLegacyNulls = false);

// "edit", "move", "activate", "deactivate" or "activation_ready".
// "Invalid bulk asset operation."
QString assetControlBulkOperation(const QString &value);

struct AssetControlChoice
{
    QString value;
    QString label;

    static AssetControlChoice fromJson(const QJsonObject &json);
};

// Each editable field with the values it may take, in the reply's order.
using AssetControlFieldChoices = QList<QPair<QString, QList<AssetControlChoice>>>;
AssetControlFieldChoices readAssetControlFieldChoices(const QJsonValue &value);
QList<AssetControlChoice> assetControlChoicesFor(const AssetControlFieldChoices &choices,
                                                 const QString &field);

// A site assets can be allocated to, under its customer and client.
struct AssetControlSite
{
    QString id;
    QString name;
    QString customerName;
    QString clientName;

    static AssetControlSite fromJson(const QJsonObject &json);
    // Client, customer and site name joined by " / ", empty parts left out;
    // "Site #" and the id for a site without a name.
    QString label() const;
};

// The editor's form of one asset, or of a new one (no asset id).
struct AssetControlEditorData
{
    std::optional<QString> assetId;
    QString revision;
    QJsonObject fields;
    QStringList editableFields;
    AssetControlFieldChoices choices;
    QList<AssetControlCategory> categories;
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;

    static AssetControlEditorData fromJson(const QJsonObject &json);
};

// An asset with the revision a write expects it to still have.
struct AssetControlRevision
{
    QString id;
    QString expectedRevision;

    // {"id", "expected_revision"}, both checked.
    QJsonObject toJson() const;
};

struct AssetControlBulkOptions
{
    QStringList assetIds;
    // The sites the whole selection may move to, in the platform's order.
    QList<AssetControlSite> sites;
    // What every selected asset permits.
    AssetControlCapabilities capabilities;
    QList<AssetControlCategory> categories;
    QStringList editableFields;
    AssetControlFieldChoices choices;

    static AssetControlBulkOptions fromJson(const QJsonObject &json);
};

struct AssetControlBulkResult
{
    QString operation;
    QStringList appliedIds;
    // The assets as they are after the action.
    QList<AssetControlAsset> items;

    static AssetControlBulkResult fromJson(const QJsonObject &json);
};
