#pragma once

#include "app/maintenance/data/maintenance_section.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The records the maintenance client returns, read strictly from the
// platform's replies (see maintenance_readers.h): identifiers are decimal
// texts up to 2147483647, texts and lists are bounded, and a reply that
// breaks a rule is refused whole. All are plain values.

// One item of a section: a work order, guide, part, notification or rule.
struct MaintenanceRecord
{
    QString id;
    MaintenanceSection section = MaintenanceSection::orders;
    QString title;
    QString subtitle;
    QString status;
    QString priority;
    std::optional<QString> assetId;
    QString revision;
    bool canEdit = false;
    QStringList actions;
    // Everything else of the record, section by section; always a map.
    MaintenanceValue data;

    bool hasAction(QStringView action) const { return actions.contains(action); }
};

// One page of a section list.
struct MaintenancePage
{
    QList<MaintenanceRecord> items;
    // Present while more items follow.
    std::optional<QString> nextCursor;
    // Records per quick-filter key, "all" for every record; in reply order.
    QList<QPair<QString, qint64>> counts;
    // Services rules will raise next; each entry a map.
    QList<MaintenanceValue> upcoming;

    std::optional<qint64> count(QStringView key) const;
};

// One entry of a choice list of the bootstrap.
struct MaintenanceChoice
{
    QString id;
    QString label;

    friend bool operator==(const MaintenanceChoice &, const MaintenanceChoice &) = default;
};

// What the workspace knows of one maintenance client.
struct MaintenanceBootstrap
{
    QList<MaintenanceChoice> clients;
    QList<MaintenanceChoice> assets;
    QList<MaintenanceChoice> customers;
    QList<MaintenanceChoice> sites;
    QList<MaintenanceChoice> technicians;
    QList<MaintenanceChoice> recipients;
    QList<MaintenanceChoice> guides;
    QList<MaintenanceChoice> locations;
    QList<MaintenanceChoice> parts;
    QList<MaintenanceChoice> suppliers;
    QList<MaintenanceChoice> kits;
    QList<MaintenanceChoice> rules;
    // The resources this server offers for the client.
    QStringList resources;
    // Optional capabilities of this server.
    QStringList features;
    // Question counts by guide id.
    QHash<QString, qint64> guideQuestions;
    QString selectedClientId;
    // In section order.
    std::array<bool, 5> canCreate {};

    bool supports(QStringView feature) const { return features.contains(feature); }
    bool offersResource(QStringView name) const { return resources.contains(name); }
    bool canCreateIn(MaintenanceSection section) const
    {
        return canCreate.at(std::size_t(section));
    }
};

// The result of a write: the record as stored, and another record the
// write produced that the caller opens next (a work order made for a
// service notification).
struct MaintenanceMutationResult
{
    MaintenanceRecord item;
    std::optional<MaintenanceSection> openSection;
    std::optional<QString> openId;
};

// A meter input an asset offers to rule schedules.
struct MaintenanceRuleMeter
{
    QString id;
    QString label;
    double hours = 0;
    double km = 0;
};

struct MaintenanceRuleMeters
{
    QString assetId;
    // Whether the meter-based kinds (hours, km) are offered for the asset.
    bool meterKinds = false;
    QList<MaintenanceRuleMeter> meters;
};

// One point of a rule's service timeline on a meter.
struct MaintenanceRuleTimelinePoint
{
    double reading = 0;
    // "completed", "overdue", "active" or "future".
    QString status;
    // The interval that raises it; 0 for none.
    double interval = 0;
    QStringList guides;
};

// A rule's timelines by meter kind ("hours", "km"), in reply order.
using MaintenanceRuleTimelines = QList<QPair<QString, QList<MaintenanceRuleTimelinePoint>>>;
