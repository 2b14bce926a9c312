#pragma once

#include "app/map_tools/map_tools_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of the geofence alert editor: its name, recipients, targets
// and linked standalone circles, with their checks and the body a save
// sends.
struct MapGeofenceAlertForm
{
    static const QString kNameMissing;
    static const QString kEmailsInvalid;
    // The target kinds, in the order the editor and the body use.
    static const QStringList kKinds;

    struct Errors
    {
        std::optional<QString> name;
        std::optional<QString> emails;

        bool any() const { return name || emails; }
    };

    QString name;
    // As typed: addresses split by commas, semicolons or lines.
    QString emails;
    // Per kind ("clients", "customers", "sites", "assets"), the chosen ids.
    QList<QStringList> targets {{}, {}, {}, {}};
    QStringList zones;
    // The alert's id; none for a new alert.
    std::optional<QString> id;

    static MapGeofenceAlertForm start(const std::optional<QJsonObject> &alert);

    // The typed addresses, trimmed, without empty parts and repeats.
    QStringList recipientEmails() const;
    Errors check() const;
    QJsonObject body() const;
};

// One address: characters that are neither "@" nor blank on both sides of
// one "@", and a full stop between such characters after it.
bool mapEmailWellFormed(const QString &address);

// A chosen id without an option: "Previously selected #<id>".
QString mapPreviouslySelected(const QString &id);
// `options` with the chosen ids that have none appended as previously
// selected, in their order.
MapChoices mapChoicesWithSelection(MapChoices options, const QStringList &chosen);
// The labels of the chosen ids, in their order.
QStringList mapChosenLabels(const MapChoices &options, const QStringList &chosen);
// The recipients picker: "<name> · <email>[ · SMS available]" by address,
// a later recipient with the same address replacing the label.
MapChoices mapRecipientChoices(const QList<QJsonObject> &recipients);

// The alert list's lines: "<zone_count> geofences" and "Recipients: a, b"
// (none without recipients).
QString mapAlertZonesText(const QJsonObject &alert);
std::optional<QString> mapAlertRecipientsText(const QJsonObject &alert);
// "Delete “<name>”? " with the owned circles that go with it.
QString mapAlertDeleteMessage(const QJsonObject &alert);
