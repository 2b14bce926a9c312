#pragma once

#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_json.h"
#include "app/asset_control/records/asset_control_status.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The records the asset-control client reads its replies into. Every reader
// takes a JSON object, checks each value it takes and throws
// AssetControlFormatException with the rule's sentence at the first
// violation; lists keep the reply's order; unknown keys are ignored.

// Asset counts per lifecycle status, `all` being the total.
class AssetControlCounts
{
public:
    AssetControlCounts() = default;
    AssetControlCounts(qint64 all, qint64 active, qint64 activationReady, qint64 deactivated)
        : m_counts {all, active, activationReady, deactivated}
    { }

    qint64 of(AssetControlStatus status) const { return m_counts[std::size_t(status)]; }
    void add(AssetControlStatus status, qint64 count = 1)
    {
        m_counts[std::size_t(status)] += count;
    }

    // Exactly the four wire names, each a count, "all" the sum of the
    // others; `kind` names the sentences: lifecycle counts of a scope or the
    // bootstrap ("Invalid lifecycle asset counts.", "Inconsistent lifecycle
    // asset counts.") or of a page ("Invalid asset counts.", "Inconsistent
    // asset lifecycle counts.").
    enum class Kind {
        lifecycle,
        page,
    };
    static AssetControlCounts fromJson(const QJsonValue &value, Kind kind = Kind::lifecycle);

    friend bool operator==(const AssetControlCounts &, const AssetControlCounts &) = default;

private:
    std::array<qint64, 4> m_counts {};
};

// A node of the client, customer and site hierarchy, or the whole fleet.
struct AssetControlScope
{
    // "all", "client", "customer" or "site".
    QString type = QStringLiteral("all");
    // Exactly when the type is not "all".
    std::optional<QString> id;
    QString name;
    std::optional<QString> parentType;
    std::optional<QString> parentId;
    std::optional<qint64> assetCount;
    bool isActive = true;
    // The client's account status code.
    QString accountStatus;
    std::optional<bool> accountStatusKnown;
    std::optional<AssetControlCounts> assetCounts;

    // Type "all", name "All assets", active.
    static AssetControlScope all();
    // A scope of `type` and `id` alone, checked as a reply's would be.
    static AssetControlScope of(const QString &type, const std::optional<QString> &id);
    static AssetControlScope fromJson(const QJsonObject &json);

    // "all", or the type, ":" and the id ("client:12").
    QString key() const;
    QString label() const;
    bool isKnownClientStatus() const;

    friend bool operator==(const AssetControlScope &a, const AssetControlScope &b)
    {
        return a.type == b.type && a.id == b.id;
    }
};

// What the platform's asset control offers (the bootstrap's "capabilities").
struct AssetControlFeatures
{
    bool management = false;
    bool sorting = false;
    bool categories = false;
    bool summary = false;
    bool createUntracked = false;
    bool history = false;
    bool bluetoothEnrollment = false;
    bool hierarchyVisibility = false;
    // The largest selection of a bulk action, 0 to 100.
    qint64 bulkLimit = 0;

    static AssetControlFeatures fromJson(const QJsonObject &json);
};

// A member a scope reads: Qt's value, or a text as a QString (a Qt value
// holds each text in a container of its own, which costs more than a
// scope's whole reading). Undefined when missing.
struct AssetControlScopeValue
{
    QJsonValue json {QJsonValue::Undefined};
    std::optional<QString> text;

    void set(const QJsonValue &value)
    {
        json = value;
        text.reset();
    }
    void setText(QString value)
    {
        json = QJsonValue(QJsonValue::Undefined);
        text = std::move(value);
    }
    bool isString() const { return text || json.isString(); }
    // As Qt's value.
    QJsonValue value() const { return text ? QJsonValue(*text) : json; }
};

// The members a scope reads: from a JSON object, or filled by a reader of
// the reply's text.
struct AssetControlScopeValues
{
    AssetControlScopeValue type, id, name, parentType, parentId, assetCount, isActive,
        accountStatus, accountStatusKnown, assetCounts;

    AssetControlScopeValues() = default;
    explicit AssetControlScopeValues(const QJsonObject &json);
    // The slot of a member's key (as text, or as UTF-8), or none for a key a
    // scope does not read.
    AssetControlScopeValue *slot(QStringView key);
    AssetControlScopeValue *slot(QByteArrayView utf8);

private:
    template<class Key> AssetControlScopeValue *slotOf(Key key);
};

// A bootstrap's scopes, read one by one by the bootstrap's rules (no "all",
// no repeated scope, and with hierarchy visibility each client's status and
// each customer's and site's activation).
class AssetControlBootstrapScopes
{
public:
    AssetControlBootstrapScopes(const AssetControlFeatures &features, qsizetype count);
    void add(const AssetControlScopeValues &values);
    QList<AssetControlScope> take() { return std::move(m_scopes); }

private:
    bool m_hierarchyVisibility = false;
    QList<AssetControlScope> m_scopes;
    // Each scope's type and id as one number.
    QSet<qint64> m_keys;
};

struct AssetControlBootstrap
{
    QList<AssetControlScope> scopes;
    AssetControlFeatures features;
    std::optional<AssetControlCounts> assetCounts;
    QString websiteUserId;

    static AssetControlBootstrap fromJson(const QJsonObject &json);
    // The same, with the scopes read by `readScopes` instead of from
    // "scopes" (which `json` may then lack): for readers of the reply's text.
    static AssetControlBootstrap fromJson(
        const QJsonObject &json,
        const std::function<QList<AssetControlScope>(const AssetControlFeatures &)> &readScopes);
};

struct AssetControlSummary
{
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    QString category;
    qint64 total = 0;
    qint64 active = 0;
    qint64 activationReady = 0;
    qint64 deactivated = 0;
    qint64 installed = 0;
    qint64 notInstalled = 0;
    qint64 tracked = 0;
    qint64 notTracked = 0;

    static AssetControlSummary fromJson(const QJsonObject &json);
};

struct AssetControlCategory
{
    QString id;
    QString name;
    std::optional<qint64> count;

    static AssetControlCategory fromJson(const QJsonObject &json);

    friend bool operator==(const AssetControlCategory &, const AssetControlCategory &) = default;
};

// Up to 10000 categories without a repeated id; with `countsRequired` each
// has a count. "Invalid or duplicate asset categories."
QList<AssetControlCategory> readAssetControlCategoryList(const QJsonValue &value,
                                                         bool countsRequired = false);

struct AssetControlCategories
{
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    qint64 allCount = 0;
    qint64 uncategorisedCount = 0;
    QList<AssetControlCategory> items;

    static AssetControlCategories fromJson(const QJsonObject &json);
};

// What the account may do to an asset, or to every asset of a selection.
struct AssetControlCapabilities
{
    QStringList editableFields;
    bool move = false;
    bool activate = false;
    bool deactivate = false;
    bool activationReady = false;

    static AssetControlCapabilities fromJson(const QJsonObject &json);

    friend bool operator==(const AssetControlCapabilities &, const AssetControlCapabilities &)
        = default;
};

// The twelve fields an asset form may hold, in their order.
const QStringList &assetControlEditableFieldNames();
// Up to 12 of them without repeats. "Invalid editable asset fields."
QStringList readAssetControlEditableFields(const QJsonValue &value);

// A meter or sensor reading in its unit.
struct AssetControlReading
{
    std::optional<double> value;
    QString unit;
    std::optional<QDateTime> observedAt;

    // "value" absent or finite and not negative (at most 100 for "%"),
    // "unit" the expected one: else "Invalid asset reading.";
    // "observed_at" absent or a zoned time, else "Invalid asset reading
    // observation time.".
    static AssetControlReading fromJson(const QJsonObject &json, const QString &expectedUnit);

    friend bool operator==(const AssetControlReading &, const AssetControlReading &) = default;
};

// An asset's checked snapshot. Read from a reply's text it keeps that text
// and makes its object on first use (once, from any thread): a page's
// snapshots are most of its bytes, and Qt's objects of them cost more than
// the rest of its reading.
class AssetControlSnapshot
{
public:
    AssetControlSnapshot() = default;
    explicit AssetControlSnapshot(const QJsonObject &object);
    // The object `length` bytes of `reply` from `offset` hold.
    AssetControlSnapshot(const QByteArray &reply, qsizetype offset, qsizetype length);

    const QJsonObject &object() const;

    // The same snapshot: one text or object, or equal objects.
    friend bool operator==(const AssetControlSnapshot &a, const AssetControlSnapshot &b)
    {
        return a.m_json == b.m_json || a.object() == b.object();
    }

private:
    struct Json;
    std::shared_ptr<const Json> m_json;
};

// What a reader of a reply's text found of a row's snapshot object: where
// its text lies, whether its walk met every bound of the snapshot with no
// key repeated (else the row reads it through Qt's object, as from JSON),
// and the values of "id", "client_id", "customer_id" and "site_id" in it.
struct AssetControlSnapshotText
{
    QByteArray reply;
    qsizetype offset = 0;
    qsizetype length = 0;
    bool checked = false;
    std::array<QJsonValue, 4> identity {
        QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Undefined),
        QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Undefined)};
};

// The members an asset row reads, undefined when missing: from a JSON
// object, or filled by a reader of the reply's text.
struct AssetControlAssetValues
{
    QJsonValue id {QJsonValue::Undefined}, clientId {QJsonValue::Undefined},
        customerId {QJsonValue::Undefined}, siteId {QJsonValue::Undefined},
        subscriptionStatus {QJsonValue::Undefined}, snapshot {QJsonValue::Undefined},
        reference {QJsonValue::Undefined}, name {QJsonValue::Undefined},
        clientName {QJsonValue::Undefined}, customerName {QJsonValue::Undefined},
        siteName {QJsonValue::Undefined}, serialNumber {QJsonValue::Undefined},
        imei {QJsonValue::Undefined}, trackerLabel {QJsonValue::Undefined},
        revision {QJsonValue::Undefined}, capabilities {QJsonValue::Undefined},
        categories {QJsonValue::Undefined}, readings {QJsonValue::Undefined};

    AssetControlAssetValues() = default;
    explicit AssetControlAssetValues(const QJsonObject &json);
    // The slot of a member's key (as text, or as UTF-8), or none for a key a
    // row does not read.
    QJsonValue *slot(QStringView key);
    QJsonValue *slot(QByteArrayView utf8);

private:
    template<class Key> QJsonValue *slotOf(Key key);
};

// One asset row. The platform's fleet record of the asset travels as its
// checked snapshot.
struct AssetControlAsset
{
    QString id;
    QString reference;
    QString name;
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QString> customerId;
    QString customerName;
    std::optional<QString> siteId;
    QString siteName;
    AssetControlStatus status = AssetControlStatus::active;
    // The platform's wording of the subscription state; may be empty.
    QString subscriptionLabel;
    QString serialNumber;
    QString imei;
    QString trackerLabel;
    // Empty when the row carried none.
    QString revision;
    AssetControlCapabilities capabilities;
    QList<AssetControlCategory> categories;
    std::optional<double> engineHours;
    std::optional<double> odometer;

    static AssetControlAsset fromJson(const QJsonObject &json);
    // The same from the row's members; with `snapshot`, the snapshot as
    // that found it instead of from "snapshot": for readers of the reply's
    // text.
    static AssetControlAsset fromJson(const AssetControlAssetValues &values,
                                      const AssetControlSnapshotText *snapshot);

    const QJsonObject &snapshot() const { return m_snapshot.object(); }

    // The label, else "Active", "Activation ready" or "Deactivated".
    QString statusLabel() const;
    // ("Make", ...), ("Model", ...), ("Manufactured", ...), ("Serial / VIN",
    // ...) from the snapshot's "manufacturer_details", trimmed, those that
    // are usable text.
    QList<QPair<QString, QString>> specifications() const;
    QStringList categoryIds() const;

    friend bool operator==(const AssetControlAsset &, const AssetControlAsset &) = default;

private:
    AssetControlSnapshot m_snapshot;
};

// Up to 5000 values, 12 levels below the snapshot, text without NUL of at
// most 16000 units, lists of at most 1000, objects of at most 256 entries
// with short printable keys: "The asset snapshot is too large.", "Invalid
// asset snapshot text.", "Invalid asset snapshot value.".
void checkAssetControlSnapshot(const QJsonObject &snapshot);

// A link from an asset to one of the platform's pages: its key ("web",
// "map", "settings" or "prestart"), label and path with the asset's id,
// "/asset_settings/?asset_id=42" for "settings".
struct AssetControlAction
{
    QString key;
    QString label;
    QString path;

    // The page path of `key`, or none for a key that names no page.
    static std::optional<QString> pagePath(const QString &key);
    // The path must be exactly the key's page, "?asset_id=" and an id:
    // "Invalid asset action key.", "Invalid asset action path." or the id's
    // error.
    static AssetControlAction fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The id the path names.
    QString assetId() const;

    friend bool operator==(const AssetControlAction &, const AssetControlAction &) = default;
};

struct AssetControlDetail
{
    AssetControlAsset asset;
    // "engine_hours" (h), "odometer_km" (km), "fuel_percent" (%) and
    // "supply_voltage" (V), in this order.
    QList<QPair<QString, AssetControlReading>> readings;
    QList<AssetControlAction> actions;

    static AssetControlDetail fromJson(const QJsonObject &json);
    // The reading of that key, or none.
    std::optional<AssetControlReading> reading(const QString &key) const;

    friend bool operator==(const AssetControlDetail &, const AssetControlDetail &) = default;
};

struct AssetControlPage
{
    QList<AssetControlAsset> items;
    std::optional<QString> nextCursor;
    AssetControlCounts counts;
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    QString sort = QStringLiteral("reference");
    QString category = QStringLiteral("all");
    std::optional<qint64> totalMatching;

    static AssetControlPage fromJson(const QJsonObject &json);
    // The same, with the items read by `readItems` instead of from "items"
    // (which `json` may then lack): for readers of the reply's text.
    static AssetControlPage fromJson(const QJsonObject &json,
                                     const std::function<QList<AssetControlAsset>()> &readItems);
};

// A page's assets, read one by one: no asset twice ("Duplicate assets.").
class AssetControlPageItems
{
public:
    explicit AssetControlPageItems(qsizetype count);
    void add(AssetControlAsset asset);
    QList<AssetControlAsset> take() { return std::move(m_items); }

private:
    QList<AssetControlAsset> m_items;
    QSet<QString> m_ids;
};
