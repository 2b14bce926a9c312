#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What the rules and service lists are narrowed to: maintenance type codes,
// interval kinds ("hours", "km", "time") and one location ("customer-" +
// id, "site-" + id or "asset-" + id). Both sets keep the order in which
// their entries were added; equality ignores it.
class MaintenanceRuleFilters
{
public:
    MaintenanceRuleFilters() = default;
    MaintenanceRuleFilters(QStringList types, QStringList kinds, std::optional<QString> scope);

    const QStringList &types() const { return m_types; }
    const QStringList &kinds() const { return m_kinds; }
    const std::optional<QString> &scope() const { return m_scope; }

    // The list request's keys, each only when it has something to say:
    // "types" by integer value, "kinds" as hours, km, time, then "scope".
    QList<QPair<QString, QString>> query() const;
    // Without that type, that kind, and the scope when `scope` is set.
    MaintenanceRuleFilters without(const std::optional<QString> &type = std::nullopt,
                                   const std::optional<QString> &kind = std::nullopt,
                                   bool scope = false) const;
    bool isEmpty() const { return m_types.isEmpty() && m_kinds.isEmpty() && !m_scope; }
    int count() const { return int(m_types.size() + m_kinds.size()) + (m_scope ? 1 : 0); }

    friend bool operator==(const MaintenanceRuleFilters &a, const MaintenanceRuleFilters &b);

private:
    QStringList m_types;
    QStringList m_kinds;
    std::optional<QString> m_scope;
};

// Order-free, as equality is.
size_t qHash(const MaintenanceRuleFilters &filters, size_t seed = 0);

// The eight maintenance type codes, in the order they are always offered.
const QStringList &maintenanceTypeCodes();
// "Service", "Registration", ...; none for another code.
std::optional<QString> maintenanceTypeLabel(const QString &code);
