#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

// Work orders, parts and guides whose details exercise every block of a
// record's inspector and every branch of the completion form: questions
// that must pass, that take the asset out of use or that need a photo on
// yes; a required signature with the meter readings turned off; part and
// labour lines (own totals, covered, unknown cover); the "Urgent" priority
// the editor does not list; a record the account may only read; stock over
// two locations with a ledger; draft, ordered and partly received purchase
// orders; a guide with assignable assets. Ids are `base` + 1101.., 2101..
// and 421.., so they follow the general fixture's records of the client;
// the records name the client's `assets` (id and name) by their place.
void addMaintenanceRecordFixture(QHash<QString, QList<QJsonObject>> &sections, int base,
                                 const QList<QPair<QString, QString>> &assets);
