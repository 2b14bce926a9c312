/*
 * Converts the lifecycle filter and the hierarchy filter to and from their wire forms, and decides
 * which scopes of a hierarchy stay visible. Client statuses are kept as a bit mask where bit n
 * stands for row n of assetControlClientStatuses(), so the constructor, clientStatuses() and
 * allows() all depend on that list's order. JSON enters through fromJson, which checks it before
 * building the object, while query, toJson and qHash read the mask back through clientStatuses().
 * visibleScopes applies allows to a scope and its ancestors. A separate rule at the end decides
 * who is offered native asset control.
 */
#include "app/asset_control/records/asset_control_status.h"

#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_records.h"

#include <QJsonArray>
#include <QSet>

namespace {

[[noreturn]] void invalidVisibility()
{
    throw AssetControlFormatException(QStringLiteral("Invalid hierarchy visibility."));
}

// The position found here is the bit number in m_statuses. Callers must deal with -1 before
// shifting by it, since a shift by a negative count is undefined.
int codeIndex(const QString &code)
{
    const QList<QPair<QString, QString>> &statuses = assetControlClientStatuses();
    for (qsizetype index = 0; index < statuses.size(); ++index) {
        if (statuses[index].first == code)
            return int(index);
    }
    return -1;
}

} // namespace

const QList<AssetControlStatus> &assetControlStatuses()
{
    static const QList<AssetControlStatus> all {AssetControlStatus::all, AssetControlStatus::active,
                                                AssetControlStatus::activationReady,
                                                AssetControlStatus::deactivated};
    return all;
}

QString assetControlStatusWire(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::all:
        return QStringLiteral("all");
    case AssetControlStatus::active:
        return QStringLiteral("active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("activation_ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("deactivated");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator is left out of the switch.
    return {};
}

AssetControlStatus assetControlStatusFromJson(const QJsonValue &value)
{
    // Parsing compares against assetControlStatusWire, so the accepted words cannot drift from the
    // written ones. A new status has to be added to assetControlStatuses() too, or it could be
    // written but not read.
    for (AssetControlStatus status : assetControlStatuses()) {
        if (value.isString() && value.toString() == assetControlStatusWire(status))
            return status;
    }
    throw AssetControlFormatException(QStringLiteral("Invalid asset lifecycle."));
}

const QList<QPair<QString, QString>> &assetControlClientStatuses()
{
    // Row order fixes the meaning of the mask bits. The number 31 in the class default and in
    // allows() is five set bits, 1+2+4+8+16, so a sixth row would need 63 in both places.
    static const QList<QPair<QString, QString>> statuses {
        {QStringLiteral("0"), QStringLiteral("Active")},
        {QStringLiteral("1"), QStringLiteral("Inactive")},
        {QStringLiteral("2"), QStringLiteral("Suspended")},
        {QStringLiteral("3"), QStringLiteral("Trial")},
        {QStringLiteral("4"), QStringLiteral("Closed")},
    };
    return statuses;
}

AssetControlHierarchyVisibility::AssetControlHierarchyVisibility(const QStringList &clientStatuses,
                                                                 bool showDeactivatedCustomers,
                                                                 bool showDeactivatedSites)
    : m_statuses(0)
    , m_customers(showDeactivatedCustomers)
    , m_sites(showDeactivatedSites)
{
    for (const QString &code : clientStatuses) {
        const int index = codeIndex(code);
        if (index < 0)
            throw AssetControlFormatException(QStringLiteral("Invalid client status filter."));
        // Codes "3" and "0" give 8 | 1 = 9. Order does not matter, and a repeated code sets the
        // same bit again.
        m_statuses |= quint64(1) << index;
    }
}

QStringList AssetControlHierarchyVisibility::clientStatuses() const
{
    QStringList codes;
    const QList<QPair<QString, QString>> &statuses = assetControlClientStatuses();
    for (qsizetype index = 0; index < statuses.size(); ++index) {
        if (m_statuses & (quint64(1) << index))
            codes.append(statuses[index].first);
    }
    return codes;
}

bool AssetControlHierarchyVisibility::isFull() const
{
    // The default object has mask 31 and both flags true, so one hidden status or one cleared flag
    // is enough to make this false.
    return *this == AssetControlHierarchyVisibility();
}

AssetControlHierarchyVisibility
AssetControlHierarchyVisibility::copyWith(std::optional<QStringList> clientStatuses,
                                          std::optional<bool> showDeactivatedCustomers,
                                          std::optional<bool> showDeactivatedSites) const
{
    // An absent argument keeps the current value, but an empty list counts as a value and clears
    // all statuses. The `this->` is needed because the parameter hides the method of the same
    // name. New codes pass through the checking constructor, so an unknown one throws here as
    // well.
    return AssetControlHierarchyVisibility(clientStatuses.value_or(this->clientStatuses()),
                                           showDeactivatedCustomers.value_or(m_customers),
                                           showDeactivatedSites.value_or(m_sites));
}

QList<QPair<QString, QString>> AssetControlHierarchyVisibility::query() const
{
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {
        {QStringLiteral("client_statuses"), clientStatuses().join(u',')},
        {QStringLiteral("show_deactivated_customers"), bit(m_customers)},
        {QStringLiteral("show_deactivated_sites"), bit(m_sites)},
    };
}

QJsonObject AssetControlHierarchyVisibility::toJson() const
{
    return {
        {QStringLiteral("client_statuses"), QJsonArray::fromStringList(clientStatuses())},
        {QStringLiteral("show_deactivated_customers"), m_customers},
        {QStringLiteral("show_deactivated_sites"), m_sites},
    };
}

AssetControlHierarchyVisibility AssetControlHierarchyVisibility::fromJson(const QJsonObject &json,
                                                                          bool canonical)
{
    const QJsonValue statuses = json.value(u"client_statuses");
    const QJsonValue customers = json.value(u"show_deactivated_customers");
    const QJsonValue sites = json.value(u"show_deactivated_sites");
    // A size of three together with three present keys rules out extra keys as well as missing
    // ones.
    if (json.size() != 3 || statuses.isUndefined() || customers.isUndefined() || sites.isUndefined()
        || !statuses.isArray())
        invalidVisibility();
    QStringList codes;
    for (const QJsonValue &code : statuses.toArray()) {
        // Checked before the constructor sees the codes, so a bad one is reported as invalid
        // visibility and not as an invalid status filter.
        if (!code.isString() || codeIndex(code.toString()) < 0)
            invalidVisibility();
        codes.append(code.toString());
    }
    // The mask would silently merge repeats, so they are caught here, while the list still has
    // them: ["1","1"] has size 2 but its set has size 1.
    if (QSet<QString>(codes.begin(), codes.end()).size() != codes.size() || !customers.isBool()
        || !sites.isBool())
        invalidVisibility();
    AssetControlHierarchyVisibility visibility(codes, customers.toBool(), sites.toBool());
    // With unknown and repeated codes already refused, only the order can differ. ["3","0"] reads
    // back from the mask as ["0","3"] and is refused when `canonical` is set.
    if (canonical && codes != visibility.clientStatuses())
        throw AssetControlFormatException(QStringLiteral("Noncanonical hierarchy visibility."));
    return visibility;
}

bool AssetControlHierarchyVisibility::allows(const AssetControlScope &scope) const
{
    if (scope.type == u"client") {
        // A client whose status is not a known one has no bit of its own, so it shows only while
        // no status is filtered out. It must leave before the shift below, which needs an index of
        // at least 0.
        if (!scope.isKnownClientStatus())
            return m_statuses == 31;
        return m_statuses & (quint64(1) << codeIndex(scope.accountStatus));
    }
    if (scope.type == u"customer")
        return scope.isActive || m_customers;
    if (scope.type == u"site")
        return scope.isActive || m_sites;
    // Scopes of other types have no filter of their own and can be hidden only through an
    // ancestor.
    return true;
}

namespace {

// A scope's identity as one number: its type in the high bits, its id
// (at most 2147483647) in the low ones; none for a scope without one.
std::optional<quint64> identity(const QString &type, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    // Keeps equal ids of different types apart: customer 7 becomes (2 << 32) | 7 = 8589934599,
    // site 7 becomes (3 << 32) | 7. Types other than the three named share kind 4.
    const quint64 kind = type == u"client" ? 1 : type == u"customer" ? 2 : type == u"site" ? 3 : 4;
    return (kind << 32) | quint64(id->toUInt());
}

} // namespace

QList<AssetControlScope>
AssetControlHierarchyVisibility::visibleScopes(const QList<AssetControlScope> &scopes) const
{
    // Parents are resolved to list positions in two passes, so a child may come before its parent
    // in the input. If two scopes share an identity, the later one is taken as the parent.
    QHash<quint64, qsizetype> byIdentity;
    byIdentity.reserve(scopes.size());
    QList<qsizetype> parents(scopes.size(), -1);
    for (qsizetype index = 0; index < scopes.size(); ++index) {
        if (const std::optional<quint64> own = identity(scopes[index].type, scopes[index].id))
            byIdentity.insert(*own, index);
    }
    for (qsizetype index = 0; index < scopes.size(); ++index) {
        const AssetControlScope &scope = scopes[index];
        if (scope.parentType && scope.parentId) {
            // A parent that is not in the list gives -1, the same as having none, so the scope is
            // then judged as a root.
            if (const std::optional<quint64> parent = identity(*scope.parentType, scope.parentId))
                parents[index] = byIdentity.value(*parent, -1);
        }
    }
    // 0: not decided yet, 1: visible, 2: hidden. `onPath` marks the scopes
    // of the walk that started at the scope of that number, which finds
    // cycles without a set per walk.
    QList<char> memo(scopes.size(), 0);
    QList<qsizetype> onPath(scopes.size(), -1);
    QList<qsizetype> chain;
    QList<AssetControlScope> visible;
    for (qsizetype start = 0; start < scopes.size(); ++start) {
        // Up to the first decided ancestor, then the chain takes its answer.
        chain.clear();
        // Running past a root without meeting a refusal leaves the answer at visible.
        char answer = 1;
        for (qsizetype at = start; at >= 0; at = parents[at]) {
            if (memo[at]) {
                answer = memo[at];
                break;
            }
            // Meeting a scope already marked by this same walk means a cycle. Marks left by
            // earlier walks carry another start number, and those scopes have been decided and are
            // caught by the memo test above.
            if (onPath[at] == start || !allows(scopes[at])) {
                answer = 2;
                chain.append(at);
                break;
            }
            onPath[at] = start;
            chain.append(at);
        }
        // One answer fits the whole chain: if the last scope is hidden, the others descend from
        // it, and if it is visible, all of them passed. Each scope is thus decided once, which
        // keeps the work linear even for deep trees.
        for (qsizetype index : std::as_const(chain))
            memo[index] = answer;
        if (memo[start] == 1)
            visible.append(scopes[start]);
    }
    return visible;
}

size_t qHash(const AssetControlHierarchyVisibility &visibility, size_t seed)
{
    // Built from the same three values that operator== compares, so equal objects hash alike.
    return qHashMulti(seed, visibility.clientStatuses().join(u','),
                      visibility.showDeactivatedCustomers(), visibility.showDeactivatedSites());
}

bool nativeAssetControlRolloutAllowed(bool hasAccount, bool isSuperuser,
                                      const std::optional<QString> &email,
                                      const QStringList &testAccounts)
{
    if (!hasAccount)
        return false;
    if (isSuperuser)
        return true;
    if (!email)
        return false;
    // Tested before lower-casing, because some non-ASCII characters lower-case to ASCII letters:
    // the Kelvin sign U+212A becomes "k" and could then match a listed account.
    for (const QChar unit : *email) {
        if (unit.unicode() >= 128)
            return false;
    }
    return testAccounts.contains(email->toLower());
}
