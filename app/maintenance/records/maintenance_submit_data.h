#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_section.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// What the record editor holds when it sends: its section and action, the
// record acted on, and the form as the user left it (after the form's
// dropdowns wrote their values back).
struct MaintenanceEditorForm
{
    MaintenanceSection section = MaintenanceSection::orders;
    // The editor's own action ("complete" also when saving its progress).
    QString action;
    std::optional<MaintenanceRecord> record;
    // Text, number and date fields by wire key, as typed.
    QMap<QString, QString> texts;
    // Dropdowns, switches, the asset selection and the usable choice.
    QHash<QString, MaintenanceValue> values;
    // Every key a dropdown was built for, and those the user changed.
    QStringList selectKeys;
    QSet<QString> touchedSelects;
    // The checklist's or guide's questions, each a map, as edited.
    QList<MaintenanceValue> questions;
    // Photos picked in this editor by question id, as base64 texts.
    QHash<QString, QStringList> newPhotos;
    // Some stroke of the signature has two points or more.
    bool signatureDrawn = false;
    // The zone whose midnight a recorded service's day starts at.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The data object of a write, or why the editor refuses to send it.
struct MaintenanceSubmitData
{
    // The action sent: "save_draft" when saving progress.
    QString action;
    MaintenanceValue data;
    // Set when nothing may be sent; the editor shows it.
    QString refusal;

    bool refused() const { return !refusal.isEmpty(); }
};

// Everything but the signature, which the editor adds once its picture is
// drawn (maintenanceWithSignature).
MaintenanceSubmitData maintenanceSubmitData(const MaintenanceEditorForm &form, bool saveDraft);
// `data` with "signature" as the base64 text of `png`; unchanged without
// bytes.
MaintenanceValue maintenanceWithSignature(const MaintenanceValue &data, const QByteArray &png);
