#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A failure of asset control, with what the caller should do about it.
class AssetControlException : public AppException
{
public:
    struct Flags
    {
        // A server update is needed, or the feature is not for this account.
        bool updateRequired = false;
        bool sessionExpired = false;
        bool accountChanged = false;
        // The record changed on the server since it was read.
        bool conflict = false;
        std::optional<int> statusCode;
    };

    explicit AssetControlException(QString message);
    AssetControlException(QString message, Flags flags);

    const Flags &flags() const { return m_flags; }
    std::optional<int> statusCode() const { return m_flags.statusCode; }
    bool conflict() const { return m_flags.conflict; }
    bool sessionExpired() const { return m_flags.sessionExpired; }
    bool accountChanged() const { return m_flags.accountChanged; }
    bool updateRequired() const { return m_flags.updateRequired; }

private:
    Flags m_flags;
};

struct AssetControlCategory
{
    QString id;
    QString name;
};

// A site assets can be allocated to, under its customer and client.
struct AssetControlSite
{
    QString id;
    QString name;
    QString customerName;
    QString clientName;

    // Client, customer and site name joined by " / ", empty parts left out;
    // "Site #" and the id for a site without a name.
    QString label() const;
};

// What the account may do to an asset or to a selection of assets.
struct AssetControlCapabilities
{
    // Moving to another site.
    bool move = false;
};

// An asset with the revision a write expects it to still have.
struct AssetControlRevision
{
    QString id;
    QString expectedRevision;
};

struct AssetControlEditorData
{
    QString assetId;
    QString revision;
    // Current field values by key ("category_ids", "site_id", ...).
    QJsonObject fields;
    QStringList editableFields;
    // The categories the asset may have.
    QList<AssetControlCategory> categories;
    AssetControlCapabilities capabilities;
};

struct AssetControlBulkOptions
{
    QStringList assetIds;
    QList<AssetControlCategory> categories;
    QStringList editableFields;
    // The sites the whole selection may move to, in the platform's order.
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;
};

struct AssetControlBulkResult
{
    struct Item
    {
        QString id;
        QStringList categoryIds;
        std::optional<QString> siteId;
    };
    QString operation;
    QStringList appliedIds;
    QList<Item> items;
};

// A link from an asset to one of the platform's pages about it: its key
// ("web", "map", "settings" or "prestart"), its label and the page's path
// with the asset's id, "/asset_settings/?asset_id=42" for "settings".
struct AssetControlAction
{
    QString key;
    QString label;
    QString path;

    // The page path of `key`, or none for a key that names no page.
    static std::optional<QString> pagePath(const QString &key);
    // Validates an action given as {"key", "label", "path"}: the path must be
    // exactly the key's page path, "?asset_id=" and an asset-control id.
    // Throws AssetControlException "Invalid asset action key.", "Invalid
    // asset action path." or "Invalid asset control identifier.".
    static AssetControlAction fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The id the path names.
    QString assetId() const;
};

// What the map needs of one asset's detail: its id and the links to its
// platform pages as sent, each to be checked (AssetControlAction::fromJson)
// before it is followed.
struct AssetControlDetail
{
    QString assetId;
    QList<AssetControlAction> actions;
};

// Decimal digits without a leading zero, at most 2147483647; else throws
// AssetControlException "Invalid asset control identifier.".
QString assetControlId(const QString &value);
// Up to 2048 letters, digits, "_", ":", "." and "-"; else throws
// "Invalid asset revision.".
QString assetControlRevision(const QString &value);

// The reply readers; each throws AssetControlException "The server returned
// invalid asset data. Refresh and try again." for a reply that breaks its
// shape.
AssetControlEditorData readAssetControlEditor(const QJsonObject &reply);
AssetControlBulkOptions readAssetControlBulkOptions(const QJsonObject &reply);
AssetControlBulkResult readAssetControlBulkResult(const QJsonObject &reply);
// The reply of "/native-asset-control/assets/<id>/": its "item"'s id and
// at most 32 "actions", each with a text "key", "label" and "path".
AssetControlDetail readAssetControlDetail(const QJsonObject &reply);
