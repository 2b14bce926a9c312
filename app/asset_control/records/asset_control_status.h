#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

struct AssetControlScope;

// The asset lifecycle filter of every asset-control request, page and
// count; `all` is also the key of the total in every count map.
enum class AssetControlStatus {
    all,
    active,
    activationReady,
    deactivated,
};

// All four, in declared order.
const QList<AssetControlStatus> &assetControlStatuses();
// "all", "active", "activation_ready" or "deactivated".
QString assetControlStatusWire(AssetControlStatus status);
// The status of that wire string; anything else (text or not) throws
// AssetControlFormatException "Invalid asset lifecycle.".
AssetControlStatus assetControlStatusFromJson(const QJsonValue &value);

// The client account statuses, in code order: ("0", "Active"), ("1",
// "Inactive"), ("2", "Suspended"), ("3", "Trial"), ("4", "Closed").
const QList<QPair<QString, QString>> &assetControlClientStatuses();

// Which clients, by account status, and which deactivated customers and
// sites the hierarchy shows. The default, everything shown, means no
// hierarchy filter at all.
class AssetControlHierarchyVisibility
{
public:
    AssetControlHierarchyVisibility() = default;
    // Throws AssetControlFormatException "Invalid client status filter." for
    // a code outside the five. An empty set shows no client whose status is
    // known.
    AssetControlHierarchyVisibility(const QStringList &clientStatuses,
                                    bool showDeactivatedCustomers, bool showDeactivatedSites);

    // Ascending codes.
    QStringList clientStatuses() const;
    bool showDeactivatedCustomers() const { return m_customers; }
    bool showDeactivatedSites() const { return m_sites; }
    bool isFull() const;

    AssetControlHierarchyVisibility
    copyWith(std::optional<QStringList> clientStatuses = std::nullopt,
             std::optional<bool> showDeactivatedCustomers = std::nullopt,
             std::optional<bool> showDeactivatedSites = std::nullopt) const;

    // "client_statuses" (codes joined by ","), "show_deactivated_customers"
    // and "show_deactivated_sites" ("1" or "0"), in this order.
    QList<QPair<QString, QString>> query() const;
    QJsonObject toJson() const;
    // Exactly the three keys, text codes of the five without repeats and
    // two booleans, else "Invalid hierarchy visibility."; with `canonical`,
    // codes in ascending order too, else "Noncanonical hierarchy
    // visibility.".
    static AssetControlHierarchyVisibility fromJson(const QJsonObject &json,
                                                    bool canonical = false);

    // Whether the scope passes by itself.
    bool allows(const AssetControlScope &scope) const;
    // The scopes visible with all their ancestors, in input order. A scope
    // on a cycle of parents is hidden.
    QList<AssetControlScope> visibleScopes(const QList<AssetControlScope> &scopes) const;

    friend bool operator==(const AssetControlHierarchyVisibility &,
                           const AssetControlHierarchyVisibility &)
        = default;

private:
    quint64 m_statuses = 31;
    bool m_customers = true;
    bool m_sites = true;
};

size_t qHash(const AssetControlHierarchyVisibility &visibility, size_t seed = 0);

// Whether the account may be offered native asset control while it rolls
// out: superusers, and accounts whose e-mail, lower-cased and ASCII only,
// is one of the build's `testAccounts` (lower-case). No account: no.
bool nativeAssetControlRolloutAllowed(bool hasAccount, bool isSuperuser,
                                      const std::optional<QString> &email,
                                      const QStringList &testAccounts);
