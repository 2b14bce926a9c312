/*
 * Keeps the filters of a rule or service list as a plain value and turns them into request keys.
 * The constructor removes duplicates, and equality and hashing rely on that: equality compares the
 * lists as sets, and the hash combines entries without regard to order. Narrowing works on a copy,
 * so an existing filter set is never changed in place. The type codes and their labels are fixed
 * tables beside it.
 */
#include "app/maintenance/data/maintenance_rule_filters.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QStringList distinct(QStringList values)
{
    // Keeps the first of equal entries, so the order of adding survives.
    values.removeDuplicates();
    return values;
}

size_t orderFreeHash(const QStringList &values, size_t seed)
{
    // XOR gives the same result in any order. Entries must be distinct, since two equal ones would
    // cancel out.
    size_t hash = 0;
    for (const QString &value : values)
        hash ^= qHash(value, seed);
    return hash;
}

} // namespace

MaintenanceRuleFilters::MaintenanceRuleFilters(QStringList types, QStringList kinds,
                                               std::optional<QString> scope)
    : m_types(distinct(std::move(types)))
    , m_kinds(distinct(std::move(kinds)))
    , m_scope(std::move(scope))
{ }

QList<QPair<QString, QString>> MaintenanceRuleFilters::query() const
{
    QList<QPair<QString, QString>> query;
    if (!m_types.isEmpty()) {
        // Sorts a copy by number, as text order would put "20" before "3"; types 20 and 3 are sent
        // as "3,20".
        QStringList sorted = m_types;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.toLongLong() < b.toLongLong();
        });
        query.append({QStringLiteral("types"), sorted.join(u',')});
    }
    QStringList kinds;
    // Walks the fixed list, not the stored one, so the same choice gives the same query whatever
    // order it was ticked in.
    for (const char *kind : {"hours", "km", "time"}) {
        if (m_kinds.contains(QLatin1String(kind)))
            kinds.append(QLatin1String(kind));
    }
    if (!kinds.isEmpty())
        query.append({QStringLiteral("kinds"), kinds.join(u',')});
    if (m_scope)
        query.append({QStringLiteral("scope"), *m_scope});
    return query;
}

MaintenanceRuleFilters MaintenanceRuleFilters::without(const std::optional<QString> &type,
                                                       const std::optional<QString> &kind,
                                                       bool scope) const
{
    MaintenanceRuleFilters copy = *this;
    if (type)
        copy.m_types.removeAll(*type);
    if (kind)
        copy.m_kinds.removeAll(*kind);
    if (scope)
        copy.m_scope.reset();
    return copy;
}

bool operator==(const MaintenanceRuleFilters &a, const MaintenanceRuleFilters &b)
{
    const auto same = [](const QStringList &left, const QStringList &right) {
        return QSet<QString>(left.begin(), left.end()) == QSet<QString>(right.begin(), right.end());
    };
    return same(a.m_types, b.m_types) && same(a.m_kinds, b.m_kinds) && a.m_scope == b.m_scope;
}

size_t qHash(const MaintenanceRuleFilters &filters, size_t seed)
{
    // No scope hashes as 0, so filters that compare equal also hash equal.
    const size_t scope = filters.scope() ? qHash(*filters.scope(), seed) : 0;
    return qHashMulti(seed, orderFreeHash(filters.types(), seed),
                      orderFreeHash(filters.kinds(), seed) * 31, scope);
}

const QStringList &maintenanceTypeCodes()
{
    static const QStringList codes {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                    QStringLiteral("6"), QStringLiteral("20")};
    return codes;
}

std::optional<QString> maintenanceTypeLabel(const QString &code)
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("0"), QStringLiteral("Service")},
        {QStringLiteral("1"), QStringLiteral("Registration")},
        {QStringLiteral("2"), QStringLiteral("Insurance")},
        {QStringLiteral("3"), QStringLiteral("Warranty")},
        {QStringLiteral("4"), QStringLiteral("Inspection")},
        {QStringLiteral("5"), QStringLiteral("Fault")},
        {QStringLiteral("6"), QStringLiteral("Risk assessment")},
        {QStringLiteral("20"), QStringLiteral("Other")},
    };
    const auto found = labels.constFind(code);
    return found == labels.cend() ? std::nullopt : std::optional(*found);
}
