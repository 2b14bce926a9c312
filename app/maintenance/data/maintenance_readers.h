#pragma once

#include "app/maintenance/data/maintenance_records.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The strict readers of the platform's maintenance replies. Each returns a
// complete record or throws MaintenanceFormatException with the text of the
// first rule broken, in the fixed order the rules are checked; the client
// turns that into its invalid-data failure. Keys may come in any order.

// One reply body, parsed once for its envelope and its reader.
class MaintenanceReply
{
public:
    // Throws MaintenanceFormatException unless the body is a JSON object.
    explicit MaintenanceReply(const QByteArray &body);
    ~MaintenanceReply();
    MaintenanceReply(const MaintenanceReply &) = delete;
    MaintenanceReply &operator=(const MaintenanceReply &) = delete;

    // "version" is the number 1.
    bool isVersion1() const;
    // The member when it is a JSON text; none otherwise.
    std::optional<QString> text(const char *key) const;

    struct Tree;
    const Tree &tree() const { return *m_tree; }

private:
    std::unique_ptr<Tree> m_tree;
};

MaintenanceBootstrap readMaintenanceBootstrap(const MaintenanceReply &reply);
// "csrf_token": 32 or 64 ASCII letters and digits ("Invalid maintenance CSRF
// token." otherwise).
QString readMaintenanceCsrfToken(const MaintenanceReply &reply);
MaintenancePage readMaintenancePage(const MaintenanceReply &reply);
// The record under "item".
MaintenanceRecord readMaintenanceItem(const MaintenanceReply &reply);
MaintenanceMutationResult readMaintenanceMutationResult(const MaintenanceReply &reply);
MaintenanceRuleMeters readMaintenanceRuleMeters(const MaintenanceReply &reply);
// The points under "timelines": "hours" and "km" only, other kinds ignored.
MaintenanceRuleTimelines readMaintenanceRuleTimelines(const MaintenanceReply &reply);
// The whole reply of a resource call, under the resource data rules.
MaintenanceValue readMaintenanceResource(const MaintenanceReply &reply);

// The value rules the client applies to what it sends.
bool isMaintenanceId(QStringView text);
bool isMaintenanceToken(QStringView text);
bool isMaintenanceAction(QStringView text);
