#pragma once

#include <QJsonObject>
#include <QString>

// The checks the platform makes of a maintenance write's data, the ones
// the client makes before it sends, for a client that did not: the
// refusal's text, or empty when `data` passes for `action` on `stored`.
QString demoMaintenanceWriteRefusal(const QString &section, const QString &action,
                                    const QJsonObject &stored, const QJsonObject &data);

// The stored record after `action` with `data`: a checklist keeps its
// answers, not the pictures sent with them.
void applyDemoMaintenanceData(QJsonObject &record, const QString &action, const QJsonObject &data);

// The label a record's status code ("awaiting_parts") is sent as ("Awaiting
// parts"), as the platform sends it.
QString demoMaintenanceStatusLabel(const QString &code);
